/*
 * Rewrites a vertex and pixel shader pair so that one draw call can carry many draws, each reading
 * its own uniform blocks from a buffer texture. ParseStd140Block finds the Vertex and Fragment
 * blocks and lays out their members by std140 rules. MakeGatheredShaders cuts the blocks out,
 * declares their members as globals, and, where a stage has a block, wraps its main in one that
 * first fills them through FillMembers and ReadValue. A per-draw integer attribute gives where
 * each block starts and, when one sampler qualifies, the texture unit.
 */
#include "render/gl/GatheredShader.h"

#include <cctype>
#include <functional>

namespace talvo::render {
namespace {

struct TypeInfo {
    const char* name;
    int32_t components;  // 16 for mat4
    bool integer;
};

// Components set the std140 size, alignment and swizzle width; integer types are read from the
// float texels by reinterpreting their bits.
constexpr TypeInfo kTypes[] = {
    {"float", 1, false}, {"vec2", 2, false}, {"vec3", 3, false},  {"vec4", 4, false}, {"mat4", 16, false},
    {"int", 1, true},    {"ivec2", 2, true}, {"ivec3", 3, true},  {"ivec4", 4, true},
};

const TypeInfo* FindType(const std::string& name) {
    for (const TypeInfo& type : kTypes) {
        if (name == type.name) return &type;
    }
    return nullptr;
}

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Drops only // comments, keeping each one's newline, so semicolons inside comments do not split
// declarations.
std::string StripComments(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        }
        if (i < text.size()) out += text[i];
    }
    return out;
}

// 'vec4 tints[3]' gives vec4, tints, [, 3, ]; all other punctuation and whitespace only separate
// tokens.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : text) {
        if (IsIdentifierChar(c)) {
            current += c;
            continue;
        }
        if (!current.empty()) tokens.push_back(current);
        current.clear();
        if (c == '[' || c == ']') tokens.emplace_back(1, c);
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

int32_t RoundUp(int32_t value, int32_t unit) { return (value + unit - 1) / unit * unit; }

// Where each std140 unit of a block is read from.
using TexelSource = std::function<std::string(int32_t unit)>;

// The value of one (non-array) member at `offset` as a GLSL expression.
std::string ReadValue(const TypeInfo& type, int32_t offset, const TexelSource& texel) {
    // Each 16-byte std140 unit is one vec4 texel: a vec2 at byte 24 lies in unit 1 from lane 2 and
    // reads as .zw; a mat4 takes four units as its columns.
    const int32_t unit = offset / 16;
    if (type.components == 16) {
        return "mat4(" + texel(unit) + ", " + texel(unit + 1) + ", " + texel(unit + 2) + ", " + texel(unit + 3) + ")";
    }
    static const char* kLanes = "xyzw";
    const int32_t lane = (offset % 16) / 4;
    const std::string swizzle(kLanes + lane, kLanes + lane + type.components);
    const std::string value = texel(unit) + "." + swizzle;
    return type.integer ? "floatBitsToInt(" + value + ")" : value;
}

std::string FillMembers(const Std140Block& block, const TexelSource& texel) {
    std::string code;
    for (const Std140Member& member : block.members) {
        // ParseStd140Block rejects any type missing from kTypes, so the blocks it produced always
        // find theirs.
        const TypeInfo& type = *FindType(member.type);
        if (member.arrayCount == 0) {
            code += "    " + member.name + " = " + ReadValue(type, member.offset, texel) + ";\n";
            continue;
        }
        // std140 gives each array element a whole unit, or four for a mat4, so element i of a
        // float array reads lane x of its own unit.
        const int32_t stride = type.components == 16 ? 64 : 16;
        for (int32_t i = 0; i < member.arrayCount; ++i) {
            code += "    " + member.name + "[" + std::to_string(i) + "] = " +
                    ReadValue(type, member.offset + i * stride, texel) + ";\n";
        }
    }
    return code;
}

// The block has no instance name, so the original body uses its members by bare name; declared as
// globals, they keep that body compiling.
std::string DeclareMembers(const Std140Block& block) {
    std::string code;
    for (const Std140Member& member : block.members) {
        code.append(member.type).append(" ").append(member.name);
        if (member.arrayCount > 0) code.append("[").append(std::to_string(member.arrayCount)).append("]");
        code.append(";\n");
    }
    return code;
}

// Splits off the first line (the #version line), which must stay first.
std::pair<std::string, std::string> SplitVersion(const std::string& source) {
    const size_t newline = source.find('\n');
    if (newline == std::string::npos || source.compare(0, 8, "#version") != 0) return {"", source};
    return {source.substr(0, newline + 1), source.substr(newline + 1)};
}

// Cuts from the layout qualifier through the closing '};'; a block that does not parse leaves the
// source as it was.
std::string RemoveBlock(const std::string& source, const std::string& name) {
    Std140Block block;
    if (!ParseStd140Block(source, name, &block)) return source;
    return source.substr(0, block.begin) + source.substr(block.end);
}

// Positions of `name` as a whole identifier.
std::vector<size_t> Occurrences(const std::string& text, const std::string& name) {
    std::vector<size_t> found;
    // Matches inside longer identifiers, such as the start of name2, are dropped by the checks on
    // either side.
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const bool startsWord = at == 0 || !IsIdentifierChar(text[at - 1]);
        const bool endsWord = at + name.size() >= text.size() || !IsIdentifierChar(text[at + name.size()]);
        if (startsWord && endsWord) found.push_back(at);
    }
    return found;
}

// The one 2D sampler of a pixel shader that reads it only through texture(name, ...); empty otherwise.
std::string SelectableSampler(const std::string& source) {
    // Qualifies only when no 'uniform sampler' follows the sampler2D declaration, the name ends at
    // ';', and every other whole-word use is a texture(name, call: a declaration plus two such
    // calls gives three occurrences against two calls and passes.
    const std::string declaration = "uniform sampler2D ";
    const size_t at = source.find(declaration);
    if (at == std::string::npos || source.find("uniform sampler", at + 1) != std::string::npos) return {};
    const size_t nameBegin = at + declaration.size();
    size_t nameEnd = nameBegin;
    while (nameEnd < source.size() && IsIdentifierChar(source[nameEnd])) ++nameEnd;
    const std::string name = source.substr(nameBegin, nameEnd - nameBegin);
    if (name.empty() || source.compare(nameEnd, 1, ";") != 0) return {};
    const std::string call = "texture(" + name + ",";
    size_t calls = 0;
    for (size_t c = source.find(call); c != std::string::npos; c = source.find(call, c + 1)) ++calls;
    return Occurrences(source, name).size() == calls + 1 ? name : std::string();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    // Resuming after the inserted text keeps a replacement that contains `from` from being
    // replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

// The header must match exactly, spacing included, and the block ends at the first '};' after it;
// begin and end span both for RemoveBlock.
bool ParseStd140Block(const std::string& source, const std::string& name, Std140Block* block) {
    const std::string start = "layout(std140) uniform " + name + " {";
    const size_t begin = source.find(start);
    if (begin == std::string::npos) return false;
    const size_t open = begin + start.size();
    const size_t close = source.find("};", open);
    if (close == std::string::npos) return false;
    block->begin = begin;
    block->end = close + 2;
    block->members.clear();
    const std::string members = StripComments(source.substr(open, close - open));
    int32_t offset = 0;
    size_t from = 0;
    for (size_t semicolon = members.find(';'); semicolon != std::string::npos;
         from = semicolon + 1, semicolon = members.find(';', from)) {
        const std::vector<std::string> tokens = Tokens(members.substr(from, semicolon - from));
        if (tokens.empty()) continue;
        Std140Member member;
        // Only 'type name' or 'type name[N]' with N above 0 pass; any other declaration fails the
        // whole block.
        if (tokens.size() == 2) {
            member = {tokens[0], tokens[1], 0, 0};
        } else if (tokens.size() == 5 && tokens[2] == "[" && tokens[4] == "]" &&
                   std::isdigit(static_cast<unsigned char>(tokens[3][0]))) {
            member = {tokens[0], tokens[1], std::stoi(tokens[3]), 0};
            if (member.arrayCount <= 0) return false;
        } else {
            return false;
        }
        const TypeInfo* type = FindType(member.type);
        if (type == nullptr) return false;
        // std140: a scalar aligns to 4, a vec2 to 8, other types and all arrays to 16. For 'float
        // a; vec3 b; float c;' the offsets are 0, 16 and 28, c filling b's last lane, and
        // sizeBytes is 32.
        int32_t align = 16;
        int32_t size = 16;
        if (member.arrayCount > 0) {
            size = (type->components == 16 ? 64 : 16) * member.arrayCount;
        } else if (type->components == 16) {
            size = 64;
        } else {
            align = type->components == 1 ? 4 : type->components == 2 ? 8 : 16;
            size = type->components * 4;
        }
        offset = RoundUp(offset, align);
        member.offset = offset;
        offset += size;
        block->members.push_back(member);
    }
    block->sizeBytes = RoundUp(offset, 16);
    return !block->members.empty();
}

GatheredSources MakeGatheredShaders(const std::string& vertexSource, const std::string& pixelSource,
                                    int32_t maxTextureUnits, bool indexSamplers) {
    GatheredSources out;
    Std140Block vertexBlock;
    Std140Block fragmentBlock;
    // Presence is judged by 'uniform Vertex {' alone, while parsing needs the full std140 header,
    // so a block declared otherwise makes the result default rather than being skipped.
    out.hasVertexBlock = vertexSource.find("uniform Vertex {") != std::string::npos;
    out.hasFragmentBlock = pixelSource.find("uniform Fragment {") != std::string::npos;
    if ((out.hasVertexBlock && !ParseStd140Block(vertexSource, "Vertex", &vertexBlock)) ||
        (out.hasFragmentBlock && !ParseStd140Block(pixelSource, "Fragment", &fragmentBlock))) {
        return {};
    }
    // The fragment block reaches the pixel stage as flat vec4 outputs, one per unit, hence the
    // cap.
    const int32_t fragmentUnits = out.hasFragmentBlock ? fragmentBlock.sizeBytes / 16 : 0;
    if (fragmentUnits > kMaxGatheredFragmentUnits) return {};
    // More units are offered only when the pixel shader's single sampler can be redirected;
    // otherwise the program reads one.
    const std::string sampler = maxTextureUnits > 1 ? SelectableSampler(pixelSource) : std::string();
    out.textureUnits = sampler.empty() ? 1 : maxTextureUnits;
    const bool selects = out.textureUnits > 1;
    const std::string units = std::to_string(fragmentUnits);

    // Vertex stage: blocks from the pool buffer, the fragment block and texture unit passed on.
    auto [vertexVersion, vertexBody] = SplitVersion(RemoveBlock(vertexSource, "Vertex"));
    std::string vertex = vertexVersion;
    vertex += "uniform samplerBuffer talvo_blocks;\n";
    // Per draw, x is the first texel of its vertex block, y of its fragment block and z its
    // texture unit; texelFetch counts 16-byte texels, not bytes.
    vertex += "layout(location = " + std::to_string(kGatheredDrawLocation) + ") in ivec4 talvo_draw;\n";
    if (fragmentUnits > 0) vertex += "flat out vec4 talvo_fragment_block[" + units + "];\n";
    if (selects) vertex += "flat out int talvo_texture_unit;\n";
    if (out.hasVertexBlock) vertex += DeclareMembers(vertexBlock);
    // Renaming main through the preprocessor leaves the original body intact; the new main fills
    // the block globals before calling it, so that body sees this draw's values.
    vertex += "#define main talvo_vertex_main\n" + vertexBody + "\n#undef main\nvoid main() {\n";
    if (out.hasVertexBlock) {
        vertex += FillMembers(vertexBlock, [](int32_t unit) {
            return "texelFetch(talvo_blocks, talvo_draw.x + " + std::to_string(unit) + ")";
        });
    }
    for (int32_t i = 0; i < fragmentUnits; ++i) {
        const std::string index = std::to_string(i);
        vertex += "    talvo_fragment_block[" + index + "] = texelFetch(talvo_blocks, talvo_draw.y + " + index + ");\n";
    }
    if (selects) vertex += "    talvo_texture_unit = talvo_draw.z;\n";
    vertex += "    talvo_vertex_main();\n}\n";

    // Pixel stage: the fragment block from the flat inputs, the texture from the draw's unit.
    std::string pixelText = RemoveBlock(pixelSource, "Fragment");
    if (selects) {
        pixelText = ReplaceAll(pixelText, "uniform sampler2D " + sampler + ";", "");
        pixelText = ReplaceAll(pixelText, "texture(" + sampler + ",", "talvo_texture(");
    }
    auto [pixelVersion, pixelBody] = SplitVersion(pixelText);
    // GLSL before 4.00 indexes sampler arrays only with constants, so a computed index needs
    // version 400; otherwise a switch gives each unit a branch with a constant index, unit 0 as
    // default.
    std::string pixel = selects && indexSamplers ? std::string("#version 400 core\n") : pixelVersion;
    if (fragmentUnits > 0) pixel += "flat in vec4 talvo_fragment_block[" + units + "];\n";
    if (out.hasFragmentBlock) pixel += DeclareMembers(fragmentBlock);
    if (selects) {
        // A flat input is the same for every fragment of a primitive, so each branch samples with
        // the derivatives of its own primitive.
        pixel += "flat in int talvo_texture_unit;\n";
        pixel += "uniform sampler2D talvo_units[" + std::to_string(out.textureUnits) + "];\n";
        if (indexSamplers) {
            pixel += "vec4 talvo_texture(vec2 uv) {\n    return texture(talvo_units[talvo_texture_unit], uv);\n}\n";
        } else {
            pixel += "vec4 talvo_texture(vec2 uv) {\n    switch (talvo_texture_unit) {\n";
            for (int32_t i = 1; i < out.textureUnits; ++i) {
                pixel += "    case " + std::to_string(i) + ": return texture(talvo_units[" + std::to_string(i) + "], uv);\n";
            }
            pixel += "    default: return texture(talvo_units[0], uv);\n    }\n}\n";
        }
    }
    if (out.hasFragmentBlock) {
        pixel += "#define main talvo_pixel_main\n" + pixelBody + "\n#undef main\nvoid main() {\n";
        pixel += FillMembers(fragmentBlock, [](int32_t unit) {
            return "talvo_fragment_block[" + std::to_string(unit) + "]";
        });
        pixel += "    talvo_pixel_main();\n}\n";
    } else {
        pixel += pixelBody;
    }
    out.vertex = std::move(vertex);
    out.pixel = std::move(pixel);
    return out;
}

}  // namespace talvo::render
