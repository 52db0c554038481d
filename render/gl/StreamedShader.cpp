/*
 * Rewrites a vertex shader so that each vertex arrives already placed in clip space and carries
 * its draw's uniform-block members, fragment-block units and texture unit as vertex attributes.
 * The pixel shader comes from the gathered rewrite. An empty result means refusal: the shader is
 * refused unless the matrix and position are read only in the one placement line, every other
 * block member is a non-array float or vector, and all inputs fit in 16 locations. The returned
 * layout gives the matrix offset, the member offsets and the unit counts, which StreamBuilder uses
 * to fill each vertex.
 */
#include "render/gl/StreamedShader.h"

#include <cctype>

#include "render/gl/GatheredShader.h"

namespace talvo::render {
namespace {

// Matched character for character, so spacing in the shader text must be the same.
constexpr const char* kMatrixName = "vsu_mvp_matrix";
constexpr const char* kPlacement = "gl_Position = vsu_mvp_matrix * vec4(a_position, 0.0, 1.0);";
constexpr const char* kPositionInput = "layout(location = 0) in vec2 a_position;";
// OpenGL 3.3 guarantees 16 vertex attributes.
constexpr int32_t kMaxLocations = 16;

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Counts only occurrences with no identifier character on either side; for example, "a_position"
// inside "a_position2" is not counted.
size_t CountWord(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool startsWord = at == 0 || !IsIdentifierChar(text[at - 1]);
        const bool endsWord = at + word.size() >= text.size() || !IsIdentifierChar(text[at + word.size()]);
        count += startsWord && endsWord ? 1 : 0;
    }
    return count;
}

size_t CountText(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

int32_t Components(const std::string& type) {
    if (type == "float") return 1;
    if (type == "vec2") return 2;
    if (type == "vec3") return 3;
    if (type == "vec4") return 4;
    return 0;
}

}  // namespace

StreamedSources MakeStreamedShaders(const std::string& vertexSource, const std::string& pixelSource,
                                    int32_t sourceAttributes, int32_t maxTextureUnits, bool indexSamplers) {
    Std140Block block;
    if (sourceAttributes < 1 || !ParseStd140Block(vertexSource, "Vertex", &block)) return {};
    // The matrix must be read only where it places the vertex, and the position only there too.
    if (CountText(vertexSource, kPlacement) != 1 || CountText(vertexSource, kPositionInput) != 1 ||
        CountWord(vertexSource, kMatrixName) != 2 || CountWord(vertexSource, "a_position") != 2) {
        // Two word uses are the declaration (input or block member) and the placement; a third
        // would read a value the rewrite removes.
        return {};
    }
    const GatheredSources gathered = MakeGatheredShaders(vertexSource, pixelSource, maxTextureUnits, indexSamplers);
    if (gathered.pixel.empty()) return {};

    StreamedSources out;
    StreamedLayout& layout = out.layout;
    layout.firstLocation = sourceAttributes;
    // A unit is carried only when the gathered program selects among more than one texture unit.
    layout.carriesTextureUnit = gathered.textureUnits > 1;
    layout.fragmentUnits = 0;
    if (gathered.hasFragmentBlock) {
        Std140Block fragment;
        if (!ParseStd140Block(pixelSource, "Fragment", &fragment)) return {};
        // The fragment block travels whole as vec4 units; for example, a 48-byte block gives 3
        // units.
        layout.fragmentUnits = fragment.sizeBytes / 16;
    }
    std::string members;  // declarations of the carried members, as globals
    std::string fill;     // main's copies of them from their attributes
    std::string inputs;
    int32_t location = layout.firstLocation;
    bool hasMatrix = false;
    for (const Std140Member& member : block.members) {
        // The matrix is not carried: its offset lets the CPU do the placement instead.
        if (member.name == kMatrixName && member.type == "mat4" && member.arrayCount == 0) {
            layout.matrixOffset = member.offset;
            hasMatrix = true;
            continue;
        }
        const int32_t components = Components(member.type);
        // Each other member travels in a vec4 and is swizzled to its size; for example, a vec3
        // reads .xyz.
        if (components == 0 || member.arrayCount != 0) return {};
        static const char* kLanes = "xyzw";
        const std::string input = "talvo_member_" + std::to_string(layout.memberOffsets.size());
        // Locations follow the source's attributes, in member order, matching the order of
        // memberOffsets.
        inputs += "layout(location = " + std::to_string(location++) + ") in vec4 " + input + ";\n";
        members += member.type + " " + member.name + ";\n";
        fill += "    " + member.name + " = " + input + "." + std::string(kLanes, kLanes + components) + ";\n";
        layout.memberOffsets.push_back(member.offset);
    }
    if (!hasMatrix) return {};
    const std::string units = std::to_string(layout.fragmentUnits);
    for (int32_t i = 0; i < layout.fragmentUnits; ++i) {
        inputs += "layout(location = " + std::to_string(location++) + ") in vec4 talvo_fragment_unit_" +
                  std::to_string(i) + ";\n";
    }
    if (layout.carriesTextureUnit) {
        inputs += "layout(location = " + std::to_string(location++) + ") in int talvo_unit_input;\n";
    }
    // All inputs, source attributes included, must fit the guaranteed attribute count.
    if (location > kMaxLocations) return {};

    // Drops the block declaration; its members come back as plain globals, filled from attributes.
    std::string body = vertexSource.substr(0, block.begin) + vertexSource.substr(block.end);
    // The same location 0 now delivers the CPU-computed clip position.
    if (!ReplaceOnce(body, kPositionInput, "layout(location = 0) in vec4 talvo_clip_position;") ||
        !ReplaceOnce(body, kPlacement, "gl_Position = talvo_clip_position;")) {
        return {};
    }
    const size_t newline = body.find('\n');
    // New declarations go right after the first line, which must be the #version directive.
    if (newline == std::string::npos || body.compare(0, 8, "#version") != 0) return {};
    std::string vertex = body.substr(0, newline + 1);
    vertex += inputs;
    // Flat, because the values are alike for every vertex of a draw.
    if (layout.fragmentUnits > 0) vertex += "flat out vec4 talvo_fragment_block[" + units + "];\n";
    if (layout.carriesTextureUnit) vertex += "flat out int talvo_texture_unit;\n";
    vertex += members;
    // The macro renames the shader's own main, so the new main can fill the globals before calling
    // it.
    vertex += "#define main talvo_vertex_main\n" + body.substr(newline + 1) + "\n#undef main\nvoid main() {\n";
    vertex += fill;
    for (int32_t i = 0; i < layout.fragmentUnits; ++i) {
        const std::string index = std::to_string(i);
        vertex += "    talvo_fragment_block[" + index + "] = talvo_fragment_unit_" + index + ";\n";
    }
    if (layout.carriesTextureUnit) vertex += "    talvo_texture_unit = talvo_unit_input;\n";
    vertex += "    talvo_vertex_main();\n}\n";

    out.vertex = std::move(vertex);
    out.pixel = gathered.pixel;
    out.textureUnits = gathered.textureUnits;
    out.hasFragmentBlock = gathered.hasFragmentBlock;
    return out;
}

}  // namespace talvo::render
