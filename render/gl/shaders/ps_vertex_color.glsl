#include "include/ps_prelude.glsl"
// The vertex colour.
in vec4 v_color;
void main() {
    o_color = v_color;
}
