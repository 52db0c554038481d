/*
 * Turns SWF placement, sprite and button records into the frame's instance lists, and SWF filters
 * and colour transforms into the entity effects those instances carry. Each placement resolves its
 * character id against the frame's definition maps and is dropped with a warning when nothing
 * matches. Sprites and buttons become SpriteDef entries whose display lists are sorted by depth,
 * and a button also keeps its first GETURL address as a link. Definitions must already be in the
 * frame before the placements that name them are resolved.
 */
#include "vector/display/DisplayLists.h"

#include <algorithm>

#include "foundation/log/Log.h"
#include "vector/shape/GradientStops.h"
#include "vector/swf/Conversions.h"
#include "vector/swf/Filters.h"

namespace talvo::xvg {
namespace {

// SWF coordinates are in twips, twenty to a pixel, and this is the scale handed to each matrix
// conversion.
constexpr float kTwipsPerPixel = 20.0f;
// Bit 0 of a button record's flags marks the up state, the only state turned into instances here.
constexpr uint8_t kButtonUpState = 1u << 0;

// Images are looked up only where the caller asks for it, such as a version 3 placement with the
// image flag, or a button record.
enum class ImageLookup : uint8_t { Skip, Include };

// The maps are checked in a fixed order: shapes, then images (if included), then texts, then
// sprites. An id present in both shapes and sprites therefore resolves as a Shape.
InstanceKind ResolveKind(int32_t id, const FrameDef& frame, ImageLookup images) {
    if (frame.shapes.contains(id)) return InstanceKind::Shape;
    if (images == ImageLookup::Include && frame.images.contains(id)) return InstanceKind::Image;
    if (frame.texts.contains(id)) return InstanceKind::Text;
    if (frame.sprites.contains(id)) return InstanceKind::Sprite;
    return InstanceKind::None;
}

// A button that opens an address is a link; whichever condition fires it, its first GETURL counts.
std::string FirstButtonUrl(const swf::DEFINEBUTTON& button) {
    // Conditions and their actions are walked in stored order, and a GETURL with an empty url is
    // passed over; with no match the result is an empty string.
    for (const swf::BUTTONCONDACTION& condition : button.actions) {
        for (const auto& action : condition.actions) {
            const auto* getUrl = dynamic_cast<const swf::GETURL_ACTIONRECORD*>(action.get());
            if (getUrl != nullptr && !getUrl->url.empty()) return getUrl->url;
        }
    }
    return {};
}

// Components of 0 to 255 map to 0 to 1: 255 gives 1.0 and 128 gives about 0.502.
Color ColorOf(const swf::RGBA& c) { return Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

void GradientFromSWF(const swf::GRADIENTGLOWFILTER& g, geometry::Filter& out) {
    // Ratios and colours are paired only up to the shorter list, so 5 colours with 4 ratios give 4
    // records.
    const size_t count = std::min(g.colours.size(), g.ratios.size());
    std::vector<swf::GRADRECORD> records(count);
    for (size_t i = 0; i < count; ++i) records[i] = {g.ratios[i], g.colours[i]};
    out.stops = RampStops(records, false);
    out.blurX = g.blur_x.ToFloat();
    out.blurY = g.blur_y.ToFloat();
    out.angle = g.angle.ToFloat();
    out.distance = g.distance.ToFloat();
    out.strength = g.strength.ToFloat();
    out.inner = g.inner_shadow;
    out.knockout = g.knockout;
    // The SWF flag says the object is composited, so hiding it is the opposite.
    out.hideObject = !g.composite;
    out.onTop = g.on_top;
    out.passes = g.passes;
}

// Every filter kind there is; a filter that cannot be drawn as read (no colours, a kernel that
// does not hold its size or is too large to draw) is dropped.
std::optional<geometry::Filter> FilterFromSWF(const swf::FILTER& filter) {
    geometry::Filter out;
    if (const auto* f = dynamic_cast<const swf::DROPSHADOWFILTER*>(&filter)) {
        out.kind = geometry::FilterKind::DropShadow;
        out.color = ColorOf(f->colour);
        out.blurX = f->blur_x.ToFloat();
        out.blurY = f->blur_y.ToFloat();
        out.angle = f->angle.ToFloat();
        out.distance = f->distance.ToFloat();
        out.strength = f->strength.ToFloat();
        out.inner = f->inner_shadow;
        out.knockout = f->knockout;
        out.hideObject = !f->composite;
        out.passes = f->passes;
    } else if (const auto* b = dynamic_cast<const swf::BLURFILTER*>(&filter)) {
        out.kind = geometry::FilterKind::Blur;
        out.blurX = b->blur_x.ToFloat();
        out.blurY = b->blur_y.ToFloat();
        out.passes = b->passes;
    } else if (const auto* g = dynamic_cast<const swf::GLOWFILTER*>(&filter)) {
        out.kind = geometry::FilterKind::Glow;
        out.color = ColorOf(g->colour);
        out.blurX = g->blur_x.ToFloat();
        out.blurY = g->blur_y.ToFloat();
        out.strength = g->strength.ToFloat();
        out.inner = g->inner_glow;
        out.knockout = g->knockout;
        out.hideObject = !g->composite;
        out.passes = g->passes;
    } else if (const auto* v = dynamic_cast<const swf::BEVELFILTER*>(&filter)) {
        out.kind = geometry::FilterKind::Bevel;
        out.color = ColorOf(v->shadow_colour);
        out.highlight = ColorOf(v->highlight_colour);
        out.blurX = v->blur_x.ToFloat();
        out.blurY = v->blur_y.ToFloat();
        out.angle = v->angle.ToFloat();
        out.distance = v->distance.ToFloat();
        out.strength = v->strength.ToFloat();
        out.inner = v->inner_shadow;
        out.knockout = v->knockout;
        out.hideObject = !v->composite;
        out.onTop = v->on_top;
        out.passes = v->passes;
    } else if (const auto* m = dynamic_cast<const swf::COLORMATRIXFILTER*>(&filter)) {
        out.kind = geometry::FilterKind::ColorMatrix;
        out.matrix = m->matrix;
    } else if (const auto* ramp = dynamic_cast<const swf::GRADIENTGLOWFILTER*>(&filter)) {
        // One SWF filter type holds both gradient glow and gradient bevel; the tag's kind tells
        // them apart.
        out.kind = filter.kind == swf::FilterKind::GradientBevel ? geometry::FilterKind::GradientBevel
                                                                  : geometry::FilterKind::GradientGlow;
        GradientFromSWF(*ramp, out);
        // A ramp with no stops cannot be drawn, so the whole filter is dropped.
        if (out.stops.empty()) return std::nullopt;
    } else if (const auto* conv = dynamic_cast<const swf::CONVOLUTIONFILTER*>(&filter)) {
        // The product is taken in size_t, so a 3 x 5 kernel needs exactly 15 factors; a zero width
        // or height drops the filter.
        const size_t taps = static_cast<size_t>(conv->matrix_x) * conv->matrix_y;
        if (taps == 0 || conv->matrix.size() != taps) return std::nullopt;
        // Every factor is a texture read per pixel, and every instance of the placement would carry
        // the kernel: kernels beyond what is drawn are not kept.
        if (!geometry::KernelWithinDrawnTaps(conv->matrix_x, conv->matrix_y)) {
            log::Warn("EffectsFromSWF: a convolution kernel of %d x %d is more than the %d factors drawn; the filter "
                      "is skipped",
                      int32_t{conv->matrix_x}, int32_t{conv->matrix_y}, geometry::kMaxConvolutionTaps);
            return std::nullopt;
        }
        out.kind = geometry::FilterKind::Convolution;
        out.kernelWidth = conv->matrix_x;
        out.kernelHeight = conv->matrix_y;
        out.kernel = conv->matrix;
        out.divisor = conv->divisor;
        out.bias = conv->bias;
        out.clamp = conv->clamp;
        out.preserveAlpha = conv->preserve_alpha;
        out.color = ColorOf(conv->default_colour);
    } else {
        // Any filter type not matched above is dropped rather than drawn as something else.
        return std::nullopt;
    }
    return out;
}

}  // namespace

geometry::EntityEffects EffectsFromSWF(const std::vector<std::unique_ptr<swf::FILTER>>& filters, uint8_t blendMode) {
    geometry::EntityEffects effects;
    // The blend mode is set even when every filter is dropped or the list is empty.
    effects.blendMode = geometry::BlendModeFromCode(blendMode);
    for (const std::unique_ptr<swf::FILTER>& filter : filters) {
        // Null entries are skipped and dropped filters leave the rest in their original order.
        if (filter == nullptr) continue;
        if (std::optional<geometry::Filter> f = FilterFromSWF(*filter)) effects.filters.push_back(*f);
    }
    return effects;
}

Cxform CxformFromSWF(const swf::CXFORM& c) {
    Cxform out;
    if (c.has_mul) {
        // Multipliers are 8.8 fixed point: 256 gives 1.0 and 128 gives 0.5.
        out.scale.r = c.red_mul / 256.0f;
        out.scale.g = c.green_mul / 256.0f;
        out.scale.b = c.blue_mul / 256.0f;
        // Without alpha the Cxform's own alpha multiplier stays as constructed; the offsets below
        // follow the same rule.
        if (c.with_alpha) out.scale.a = c.alpha_mul / 256.0f;
    }
    if (c.has_add) {
        // Offsets use the same /256 scale, so an add of 128 gives 0.5.
        out.offset.r = c.red_add / 256.0f;
        out.offset.g = c.green_add / 256.0f;
        out.offset.b = c.blue_add / 256.0f;
        if (c.with_alpha) out.offset.a = c.alpha_add / 256.0f;
    }
    return out;
}

namespace {

// The instance a placement makes, its kind resolved: InstanceKind::None (with a warning) when its
// character is not defined yet.
void FillFromPlacement(const swf::PLACEOBJECT& place, const FrameDef& frame, InstanceDef& instance) {
    // A placement without a character id (one that only changes an existing depth) gets id 0,
    // which resolves to None unless 0 is defined.
    instance.characterId = place.Has(swf::PlaceFlag::HasCharacterId) ? int32_t{place.ID} : 0;
    instance.depth = place.depth;
    if (place.Has(swf::PlaceFlag::HasMatrix)) instance.matrix = Matrix3FromSWFMatrix(place.matrix, kTwipsPerPixel);
    if (place.Has(swf::PlaceFlag::HasCxform)) instance.colorTransform = CxformFromSWF(place.cxform);
    if (place.Has(swf::PlaceFlag::HasClipDepth)) instance.clipDepth = place.clip_depth;
    // Only version 3 placements carry effects; without a filter list the static empty list is
    // used, so a blend mode alone still sets them, and a missing blend mode becomes code 0.
    if (place.version == 3) {
        static const std::vector<std::unique_ptr<swf::FILTER>> kNoFilters;
        instance.effects = EffectsFromSWF(place.Has(swf::PlaceFlag::HasFilterList) ? place.filters : kNoFilters,
                                          place.Has(swf::PlaceFlag::HasBlendMode) ? place.blend_mode : 0);
    }
    const bool placesImage = place.version == 3 && place.Has(swf::PlaceFlag::HasImage);
    instance.kind = ResolveKind(instance.characterId, frame, placesImage ? ImageLookup::Include : ImageLookup::Skip);
    if (instance.kind == InstanceKind::None) log::Warn("No def found for ID %d in swf", instance.characterId);
}

}  // namespace

// Returns whether the instance was kept; on false the list is the same length as before the call.
bool AppendInstanceFromPlacement(const swf::PLACEOBJECT& place, const FrameDef& frame,
                                 std::vector<InstanceDef>& list) {
    // Made where it is kept: a stage of thousands of placements copies none of them.
    FillFromPlacement(place, frame, list.emplace_back());
    // The instance is built in the list's own storage, so an unresolved one has to be popped back
    // off.
    if (list.back().kind != InstanceKind::None) return true;
    list.pop_back();
    return false;
}

// The caller must have appended the instance and set its characterId; this resolves the last entry
// only and pops it when no definition matches.
bool ResolvePlainPlacement(const FrameDef& frame, std::vector<InstanceDef>& list) {
    // As FillFromPlacement resolves it: such a placement places no image.
    InstanceDef& instance = list.back();
    instance.kind = ResolveKind(instance.characterId, frame, ImageLookup::Skip);
    if (instance.kind != InstanceKind::None) return true;
    log::Warn("No def found for ID %d in swf", instance.characterId);
    list.pop_back();
    return false;
}

// Equal depths keep their list order on both paths, because the sort is stable and an already
// sorted list is left as it is.
void SortByDepth(std::vector<InstanceDef>& list) {
    // Most lists come in depth order already: no sort, and no copy of the list for one.
    const auto byDepth = [](const InstanceDef& a, const InstanceDef& b) { return a.depth < b.depth; };
    if (std::is_sorted(list.begin(), list.end(), byDepth)) return;
    std::stable_sort(list.begin(), list.end(),
                     [](const InstanceDef& a, const InstanceDef& b) { return a.depth < b.depth; });
}

// Only the sprite's first frame is read: the loop stops at the first End or ShowFrame tag, and
// tags that are not placements are skipped.
void AddSprite(const swf::DEFINESPRITE& sprite, FrameDef& frame) {
    // Resolved before the entry exists, so a sprite never finds itself.
    std::vector<InstanceDef> list;
    for (const std::unique_ptr<swf::Tag>& tag : sprite.tags) {
        if (tag->code == swf::TagCode::End || tag->code == swf::TagCode::ShowFrame) break;
        const auto* place = dynamic_cast<const swf::PLACEOBJECT*>(tag.get());
        if (place == nullptr) continue;
        AppendInstanceFromPlacement(*place, frame, list);
    }
    SortByDepth(list);
    // operator[] creates the entry if needed; an existing entry keeps its instances, and the new
    // ones are added after them.
    SpriteDef& def = frame.sprites[sprite.ID];
    def.displayList.insert(def.displayList.end(), list.begin(), list.end());
}

void AddButton(swf::DEFINEBUTTON& button, FrameDef& frame) {
    // The records are sorted in place in the caller's button, which is why it is not const.
    std::stable_sort(button.records.begin(), button.records.end(),
                     [](const swf::BUTTONRECORD& a, const swf::BUTTONRECORD& b) { return a.depth < b.depth; });
    std::vector<InstanceDef> list;
    // Depth becomes the record's index after sorting, counting skipped records: depths 2, 5 and 9
    // with the depth 2 record not up give instances of depth 1 and 2.
    for (size_t i = 0; i < button.records.size(); ++i) {
        const swf::BUTTONRECORD& record = button.records[i];
        if ((record.flags & kButtonUpState) == 0) continue;
        InstanceDef instance;
        instance.matrix = Matrix3FromSWFMatrix(record.matrix, kTwipsPerPixel);
        if (record.has_cxform) instance.colorTransform = CxformFromSWF(record.cxform);
        instance.effects.blendMode = geometry::BlendModeFromCode(record.blend_mode);
        instance.characterId = record.character_id;
        instance.depth = static_cast<uint16_t>(i);
        // Button records may name images directly, so images are included in the lookup.
        instance.kind = ResolveKind(instance.characterId, frame, ImageLookup::Include);
        if (instance.kind == InstanceKind::None) {
            log::Warn("No def found for ID %d in swf while creating button instance",
                      instance.characterId);
            continue;
        }
        list.push_back(instance);
    }
    SpriteDef& def = frame.sprites[button.ID];
    def.displayList.insert(def.displayList.end(), list.begin(), list.end());
    // A url already stored on the entry is kept over this button's own.
    if (def.linkUrl.empty()) def.linkUrl = FirstButtonUrl(button);
}

}  // namespace talvo::xvg
