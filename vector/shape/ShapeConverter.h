#pragma once
// Turns the edge records of a SWF shape (or a font glyph's outline) into closed fill runs per fill
// style and line runs per line style, handed to an IShape style group by style group.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vector/shape/IShape.h"
#include "vector/swf/Records.h"
#include "vector/swf/SWFStream.h"

namespace talvo::xvg {

// Called after each style group with the fill and line styles that group used.
using StyleGroupObserver =
    std::function<void(const std::vector<swf::FILLSTYLE>& fills, const std::vector<swf::LINESTYLE2>& lines)>;

// The shape's records are pulled from `stream` until the shape ends.
void ConvertShape(swf::SHAPEWITHSTYLE& shape, swf::SWFStream& stream, IShape& out,
                  const StyleGroupObserver& observer = {});

// The same over records already read, with the shape's own fill and line styles.
void ConvertShapeRecords(std::vector<swf::FILLSTYLE> fills, std::vector<swf::LINESTYLE2> lines,
                         const std::vector<std::unique_ptr<swf::SHAPE::RECORD>>& records, IShape& out,
                         const StyleGroupObserver& observer = {});

// A glyph outline (a SHAPE of version 3) filled with one default fill wherever fill 1 is set.
void ConvertGlyph(const std::vector<uint8_t>& outline, IShape& out);

}  // namespace talvo::xvg
