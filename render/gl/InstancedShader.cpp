/*
 * Rewrites a vertex shader so that one instanced draw reads a different uniform block per
 * instance. The members of the std140 "Vertex" block become a struct, and the block becomes an
 * array of `count` such structs. A #define per member name sends the shader's own uses to the copy
 * for gl_InstanceID. The rest of the source is left as it was.
 */
#include "render/gl/InstancedShader.h"

#include <cctype>
#include <vector>

namespace talvo::render {
namespace {

constexpr const char* kBlockStart = "layout(std140) uniform Vertex {";

// The names the block's member declarations ("type name;" or "type name[n];") declare.
std::vector<std::string> MemberNames(const std::string& members) {
    std::vector<std::string> names;
    size_t begin = 0;
    // Splits the member text at every ';', so each declaration is the text since the previous ';'.
    // Any text after the last ';' is ignored.
    for (size_t end = members.find(';'); end != std::string::npos; end = members.find(';', begin)) {
        std::string declaration = members.substr(begin, end - begin);
        begin = end + 1;
        const size_t bracket = declaration.find('[');
        if (bracket != std::string::npos) declaration.resize(bracket);
        size_t last = declaration.size();
        while (last > 0 && std::isspace(static_cast<unsigned char>(declaration[last - 1]))) --last;
        size_t first = last;
        // Walks back over identifier characters after the array suffix and trailing spaces are
        // cut. For example, " vec4 pos[3]" yields pos. A piece with no identifier at its end adds
        // no name.
        while (first > 0 && (std::isalnum(static_cast<unsigned char>(declaration[first - 1])) ||
                             declaration[first - 1] == '_')) {
            --first;
        }
        if (first < last) names.push_back(declaration.substr(first, last - first));
    }
    return names;
}

}  // namespace

std::string MakeInstancedVertexShader(const std::string& source, int32_t count) {
    const size_t start = source.find(kBlockStart);
    if (count < 2 || start == std::string::npos) return {};
    const size_t open = start + std::string(kBlockStart).size();
    // The first "};" after the opening brace is taken as the end of the block.
    const size_t close = source.find("};", open);
    if (close == std::string::npos) return {};
    const std::string members = source.substr(open, close - open);
    std::string block = "struct TalvoVertexBlock {" + members + "};\n" + kBlockStart +
                        "\n    TalvoVertexBlock talvo_vertex_blocks[" + std::to_string(count) + "];\n};\n";
    for (const std::string& name : MemberNames(members)) {
        block += "#define " + name + " talvo_vertex_blocks[gl_InstanceID]." + name + "\n";
    }
    return source.substr(0, start) + block + source.substr(close + 2);
}

}  // namespace talvo::render
