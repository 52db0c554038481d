#pragma once
// Turns the edge records of a SWF shape (or a font glyph's outline) into closed fill runs per fill
// style and line runs per line style, handed to an IShape style group by style group.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "vector/shape/IShape.h"
#include "vector/shape/ShapeEdge.h"
#include "vector/swf/Records.h"
#include "vector/swf/SWFStream.h"

namespace talvo::xvg {

// Called after each style group with the fill and line styles that group used.
using StyleGroupObserver =
    std::function<void(const std::vector<swf::FILLSTYLE>& fills, const std::vector<swf::LINESTYLE2>& lines)>;

// Converts one shape after another, each reusing the room the ones before it took: a file of
// thousands of small shapes converts without allocating for each.
class ShapeConverter {
public:
    // The shape's records are pulled from `stream` until the shape ends.
    void Convert(swf::SHAPEWITHSTYLE& shape, swf::SWFStream& stream, IShape& out, const StyleGroupObserver& observer = {});
    void ConvertRecords(const std::vector<swf::FILLSTYLE>& fills, const std::vector<swf::LINESTYLE2>& lines,
                        const std::vector<std::unique_ptr<swf::SHAPE::RECORD>>& records, IShape& out,
                        const StyleGroupObserver& observer = {});
    void ConvertGlyph(const std::vector<uint8_t>& outline, IShape& out);

private:
    // Edges of the open style group under one of its styles, as a sub-path gave them:
    // groupEdges_[first, first + count), walked backwards from the last when `back` is set (the
    // edges have that fill on their right).
    struct StyledSpan {
        int32_t style = 0;
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t back = 0;
    };
    // One style's chained edges of a style group kept for later: chained_[begin, end).
    struct StyleRun {
        int32_t style = 0;
        uint32_t begin = 0;
        uint32_t end = 0;
    };
    // A kept style group's runs: fills in runs_[fillBegin, lineBegin), lines in runs_[lineBegin, end).
    struct Group {
        uint32_t fillBegin = 0;
        uint32_t lineBegin = 0;
        uint32_t end = 0;
    };
    // Where a group's drawing stands.
    struct Emission {
        bool fillsBegun = false;
        std::vector<swf::FILLSTYLE> usedFills;
        std::vector<swf::LINESTYLE2> usedLines;
    };

    void Start(std::span<const swf::FILLSTYLE> fills, std::span<const swf::LINESTYLE2> lines, IShape& out,
               const StyleGroupObserver& observer);
    // Starts a shape with the style lists as they are.
    void Reset(IShape& out, const StyleGroupObserver& observer);
    void Reserve(size_t edges);
    void Read(swf::SHAPE& shape, swf::SWFStream& stream);
    void Add(const swf::SHAPE::RECORD& record);
    // An edge from the current point by the given deltas in twips (a curve's anchor is counted
    // from its control point).
    void AddStraight(int32_t dx, int32_t dy);
    void AddCurved(int32_t controlDx, int32_t controlDy, int32_t anchorDx, int32_t anchorDy);
    void ChangeStyle(const swf::SHAPE::STYLE_RECORD& r);
    void Flush();
    void CloseGroup();
    // Ends a shape: the open sub-path taken in and the last group drawn.
    void CloseShape();
    // The shape's last group straight from its edges when it is nothing but the open sub-path,
    // which has one listed fill on its left, none on its right, at most one listed line, and is
    // one path the chaining would leave as it is (most shapes of a file of many small ones);
    // false (nothing drawn) otherwise.
    bool DrawSimpleShape();
    // Draws the open group without chaining when it is one path of one fill and at most one line
    // that chaining would leave as it is; false (nothing drawn) otherwise.
    bool DrawSinglePathGroup();
    // Chains each style's edges in ascending style order and hands the result to DrawRun (or keeps it).
    void ChainStyles(std::vector<StyledSpan>& styled, bool fills);
    void Finish();
    // How much the open group will draw at most, and telling the receiver that.
    GroupHint Hint() const;
    void HintGroup() const;
    void BeginGroup();
    void DrawRun(bool fill, int32_t style, std::span<const ShapeEdge> edges);
    // The same for links chained as steps: a link's place in `links` times two, plus one when it is
    // walked backwards; the steps' paths are in runPaths_.
    void DrawSteps(bool fill, int32_t style, const ChainLink* links, std::span<const uint32_t> steps);
    // Starts a run; false when its style is past the lists, and the run draws nothing.
    bool BeginRun(bool fill, int32_t style);
    void EndFills();
    void EndGroup();
    // Hands the observer the styles the group just drawn used.
    void ReportUsedStyles();

    // The style lists of the shape converted: its own while Convert borrows them, or the
    // converter's, which hold the lists handed to ConvertRecords and ConvertGlyph.
    std::vector<swf::FILLSTYLE> ownFills_;
    std::vector<swf::LINESTYLE2> ownLines_;
    std::vector<swf::FILLSTYLE>* fillStyles_ = &ownFills_;
    std::vector<swf::LINESTYLE2>* lineStyles_ = &ownLines_;
    IShape* out_ = nullptr;
    const StyleGroupObserver* observer_ = nullptr;
    ShapePoint current_;
    int32_t fill0_ = 0, fill1_ = 0, line_ = 0;
    int32_t fillBase_ = 0, lineBase_ = 0;
    // The open group's edges, each once: the open sub-path's are the last, from subPathBegin_ on
    // (subPathCurves_ curves among them). Then its fill and line runs over them in the order they
    // came, with the number of edges each list holds.
    std::vector<ShapeEdge> groupEdges_;
    size_t subPathBegin_ = 0;
    size_t subPathCurves_ = 0;
    // Every edge of the open sub-path starts where the one before it ended: no move in between
    // went elsewhere.
    bool subPathJoined_ = true;
    std::vector<StyledSpan> styledFills_;
    std::vector<StyledSpan> styledLines_;
    size_t styledFillEdges_ = 0;
    size_t styledLineEdges_ = 0;
    // The curves among the styled edges of both lists, counted as sub-paths join the group.
    size_t styledCurves_ = 0;
    // A group is drawn when it closes, unless it names a style past the lists read so far: a style
    // record further on could still add that style, so from there on the groups are kept and drawn
    // at the end of the shape, with the styles the whole shape has.
    bool keepGroups_ = false;
    std::vector<ShapeEdge> chained_;
    std::vector<StyleRun> runs_;
    std::vector<Group> groups_;
    Emission emission_;
    ChainScratch scratch_;
    // Sorting a group's spans by style: where each style's spans start, then the spans in style
    // order. A style's links are gathered into room taken without being filled first (every link
    // placed in it is written whole).
    struct FreeRoom {
        void operator()(ChainLink* links) const { ::operator delete(links); }
    };
    // Room for at least this many links.
    ChainLink* LinkRoom(size_t links);
    std::vector<uint32_t> styleFirst_;
    std::vector<uint32_t> styleSpans_;
    std::unique_ptr<ChainLink, FreeRoom> styleLinks_;
    size_t linkRoom_ = 0;
    std::vector<uint32_t> runSteps_;
    std::vector<ChainPath> runPaths_;
};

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
