#pragma once
// The byte encoding of shapes (fill styles, stroke styles, contours), CPU meshes and their small
// value records on the engine's little-endian Stream. No header, tag or version: records follow
// each other and a reader knows what it expects.
//
// Readers check every count against what the stream still holds before they size anything, and
// check what they read for consistency (verbs against points, indices against vertices), so that
// a damaged record fails (logged) instead of building something the renderer would read past.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/mat3x3.hpp>

#include "foundation/fs/Stream.h"
#include "foundation/types/Affine2D.h"
#include "foundation/types/Color.h"
#include "geometry/FillStyle.h"
#include "geometry/MeshData.h"
#include "geometry/Shape2D.h"
#include "geometry/StrokeStyle.h"

namespace talvo::xvg::test {

// Alpha, red, green, blue.
void WriteColor(Stream& stream, const Color& color);
[[nodiscard]] bool ReadColor(Stream& stream, Color& color);
// Nine floats, column by column.
void WriteMatrix(Stream& stream, const glm::mat3& matrix);
[[nodiscard]] bool ReadMatrix(Stream& stream, glm::mat3& matrix);
// Six doubles: the linear part column by column, then the translation.
void WriteTransform(Stream& stream, const Affine2D& transform);
[[nodiscard]] bool ReadTransform(Stream& stream, Affine2D& transform);

void WriteFillStyle(Stream& stream, const geometry::FillStyle& fill);
[[nodiscard]] bool ReadFillStyle(Stream& stream, geometry::FillStyle& fill);
void WriteStrokeStyle(Stream& stream, const geometry::StrokeStyle& stroke);
[[nodiscard]] bool ReadStrokeStyle(Stream& stream, geometry::StrokeStyle& stroke);

void WriteShapeDef(Stream& stream, const geometry::Shape2D& shape);
// Null (logged) on a short or inconsistent record.
std::unique_ptr<geometry::Shape2D> ReadShapeDef(Stream& stream);

void WriteMeshData(Stream& stream, const geometry::MeshData& mesh);
std::optional<geometry::MeshData> ReadMeshData(Stream& stream);

// Per key a list of ints. Reading keeps the first entry of a key and skips later ones.
using KeyedIntLists = std::vector<std::pair<int32_t, std::vector<int32_t>>>;
void WriteKeyedIntLists(Stream& stream, const KeyedIntLists& lists);
[[nodiscard]] bool ReadKeyedIntLists(Stream& stream, std::unordered_map<int32_t, std::vector<int32_t>>& lists);

// What the stream can still deliver (a stream of unknown size: no limit).
int64_t BytesRemaining(Stream& stream);
// Reads a count and checks that `count * elementSize` bytes can follow; false (logged) otherwise.
[[nodiscard]] bool ReadCount(Stream& stream, int64_t elementSize, int32_t& count, const char* what);

}  // namespace talvo::xvg::test
