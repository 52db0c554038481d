#include "include/ps_prelude.glsl"
// The texture as it is.
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    o_color = texture(u_texture, v_texcoord);
}
