#include "vector/shape/ShapeConverter.h"

#include <algorithm>
#include <map>
#include <utility>

#include "vector/io/StreamReader.h"
#include "vector/shape/ShapeEdge.h"

namespace talvo::xvg {
namespace {

using EdgeMap = std::map<int32_t, std::vector<ShapeEdge>>;

struct StyleGroup {
    EdgeMap fills;
    EdgeMap lines;
};

// Adds in 64 bits and wraps back to 32, so hostile deltas cannot overflow.
int32_t Offset(int32_t base, int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(int64_t{base} + delta));
}

class Converter {
public:
    Converter(std::vector<swf::FILLSTYLE> fills, std::vector<swf::LINESTYLE2> lines)
        : fillStyles_(std::move(fills)), lineStyles_(std::move(lines)) {}

    void Add(const swf::SHAPE::RECORD& record) {
        using Type = swf::SHAPE::RecordType;
        switch (record.type) {
            case Type::StraightEdge: {
                const auto& r = static_cast<const swf::SHAPE::STRAIGHT_EDGE_RECORD&>(record);
                const ShapePoint to{Offset(current_.x, r.x), Offset(current_.y, r.y)};
                subPath_.push_back({EdgeKind::Straight, line_, fill1_, current_, to, {}, 0, 0});
                current_ = to;
                break;
            }
            case Type::CurvedEdge: {
                const auto& r = static_cast<const swf::SHAPE::CURVED_EDGE_RECORD&>(record);
                const ShapePoint control{Offset(current_.x, r.cp_x), Offset(current_.y, r.cp_y)};
                const ShapePoint anchor{Offset(control.x, r.x), Offset(control.y, r.y)};
                subPath_.push_back({EdgeKind::Curved, line_, fill1_, current_, anchor, control, 0, 0});
                current_ = anchor;
                break;
            }
            case Type::StyleChange:
                ChangeStyle(static_cast<const swf::SHAPE::STYLE_RECORD&>(record));
                break;
            case Type::End:
                break;
        }
    }

    void Finish() {
        Flush();
        CloseGroup();
    }

    void Emit(IShape& out, const StyleGroupObserver& observer) const {
        for (const StyleGroup& group : groups_) {
            out.BeginShape();
            std::vector<swf::FILLSTYLE> usedFills;
            std::vector<swf::LINESTYLE2> usedLines;
            EmitFills(group.fills, out, usedFills);
            EmitLines(group.lines, out, usedLines);
            out.EndShape();
            if (observer) observer(usedFills, usedLines);
        }
    }

private:
    void ChangeStyle(const swf::SHAPE::STYLE_RECORD& r) {
        if (r.fill0 || r.fill1 || r.line) {
            Flush();
        }
        if (r.move) current_ = {r.move_x.GetRaw(), r.move_y.GetRaw()};
        if (r.new_styles) {
            fillBase_ = static_cast<int32_t>(fillStyles_.size());
            lineBase_ = static_cast<int32_t>(lineStyles_.size());
            fillStyles_.insert(fillStyles_.end(), r.fill_styles.begin(), r.fill_styles.end());
            lineStyles_.insert(lineStyles_.end(), r.line_styles.begin(), r.line_styles.end());
        }
        auto index = [](int32_t value, int32_t base) { return value == 0 ? 0 : value + base; };
        if (r.fill0) fill0_ = index(r.fillstyle0, fillBase_);
        if (r.fill1) fill1_ = index(r.fillstyle1, fillBase_);
        if (r.line) line_ = index(r.linestyle, lineBase_);
        if (r.fill0 && r.fill1 && r.line && fill0_ == 0 && fill1_ == 0 && line_ == 0) {
            CloseGroup();
        }
    }

    void Flush() {
        if (fill0_ != 0) {
            // Reversed, so that the filled area lies on the same side of every edge of the style.
            auto& list = fillEdges_[fill0_];
            for (auto it = subPath_.rbegin(); it != subPath_.rend(); ++it) {
                ShapeEdge e = *it;
                std::swap(e.from, e.to);
                e.fillStyle = fill0_;
                list.push_back(e);
            }
        }
        if (fill1_ != 0) {
            auto& list = fillEdges_[fill1_];
            list.insert(list.end(), subPath_.begin(), subPath_.end());
        }
        if (line_ != 0) {
            auto& list = lineEdges_[line_];
            list.insert(list.end(), subPath_.begin(), subPath_.end());
        }
        subPath_.clear();
    }

    void CloseGroup() {
        StyleGroup group;
        for (auto& [style, edges] : fillEdges_) group.fills[style] = ChainEdges(std::move(edges), ChainRule::Fill);
        for (auto& [style, edges] : lineEdges_) group.lines[style] = ChainEdges(std::move(edges), ChainRule::Line);
        fillEdges_.clear();
        lineEdges_.clear();
        groups_.push_back(std::move(group));
    }

    // Draws each edge of a run, moving first when it does not start where the last one ended.
    static void Draw(const ShapeEdge& e, ShapePoint& at, IShape& out) {
        if (e.from != at) out.MoveTo(e.from);
        if (e.kind == EdgeKind::Curved) {
            out.CurveTo(e.control, e.to);
        } else {
            out.LineTo(e.to);
        }
        at = e.to;
    }

    void EmitFills(const EdgeMap& fills, IShape& out, std::vector<swf::FILLSTYLE>& used) const {
        const bool any = std::any_of(fills.begin(), fills.end(), [](const auto& f) { return !f.second.empty(); });
        if (!any) return;
        out.BeginFills();
        int32_t run = -1;
        bool open = false;
        bool drawn = false;
        ShapePoint at;
        for (const auto& [style, edges] : fills) {
            for (const ShapeEdge& e : edges) {
                if (e.fillStyle != run) {
                    if (open) out.ClosePath();
                    run = e.fillStyle;
                    drawn = run >= 1 && run <= static_cast<int32_t>(fillStyles_.size());
                    open = drawn;
                    if (drawn) {
                        out.BeginPath();
                        out.SetFillStyle(fillStyles_[run - 1]);
                        used.push_back(fillStyles_[run - 1]);
                        at = {};
                    }
                }
                if (drawn) Draw(e, at, out);
            }
        }
        if (open) out.ClosePath();
        out.EndFills();
    }

    void EmitLines(const EdgeMap& lines, IShape& out, std::vector<swf::LINESTYLE2>& used) const {
        int32_t run = -1;
        bool open = false;
        bool drawn = false;
        ShapePoint at;
        // A style index past the list draws nothing.
        for (const auto& [style, edges] : lines) {
            for (const ShapeEdge& e : edges) {
                if (e.lineStyle != run) {
                    if (open) out.EndPath();
                    run = e.lineStyle;
                    drawn = run >= 1 && run <= static_cast<int32_t>(lineStyles_.size());
                    open = drawn;
                    if (drawn) {
                        out.SetLineStyle(lineStyles_[run - 1]);
                        used.push_back(lineStyles_[run - 1]);
                        at = {};
                    }
                }
                if (drawn) Draw(e, at, out);
            }
        }
        if (open) out.EndPath();
    }

    std::vector<swf::FILLSTYLE> fillStyles_;
    std::vector<swf::LINESTYLE2> lineStyles_;
    ShapePoint current_;
    int32_t fill0_ = 0, fill1_ = 0, line_ = 0;
    int32_t fillBase_ = 0, lineBase_ = 0;
    std::vector<ShapeEdge> subPath_;
    EdgeMap fillEdges_;
    EdgeMap lineEdges_;
    std::vector<StyleGroup> groups_;
};

void Run(swf::SHAPE& shape, swf::SWFStream& stream, Converter& converter) {
    swf::ShapeRecordReader records(shape, stream);
    records.ForEach([&converter](const swf::SHAPE::RECORD& record) { converter.Add(record); });
    converter.Finish();
}

}  // namespace

void ConvertShape(swf::SHAPEWITHSTYLE& shape, swf::SWFStream& stream, IShape& out,
                  const StyleGroupObserver& observer) {
    Converter converter(shape.fill_styles, shape.line_styles);
    Run(shape, stream, converter);
    converter.Emit(out, observer);
}

void ConvertShapeRecords(std::vector<swf::FILLSTYLE> fills, std::vector<swf::LINESTYLE2> lines,
                         const std::vector<std::unique_ptr<swf::SHAPE::RECORD>>& records, IShape& out,
                         const StyleGroupObserver& observer) {
    Converter converter(std::move(fills), std::move(lines));
    for (const auto& record : records) converter.Add(*record);
    converter.Finish();
    converter.Emit(out, observer);
}

void ConvertGlyph(const std::vector<uint8_t>& outline, IShape& out) {
    InputMemoryStream memory(outline.data(), static_cast<uint32_t>(outline.size()));
    swf::SWFStream stream(memory);
    swf::SHAPE shape = swf::ReadSHAPE(stream, 3, static_cast<int64_t>(outline.size()));
    // One fill, transparent black: every edge with fill 1 is filled.
    Converter converter({swf::FILLSTYLE{}}, {});
    Run(shape, stream, converter);
    converter.Emit(out, {});
}

}  // namespace talvo::xvg
