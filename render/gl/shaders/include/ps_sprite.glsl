// The sprite's anti-aliased edge, from straight or rounded corners.
layout(std140) uniform Fragment {
    float fsu_alpha;
    float fsu_radius;
    int fsu_opaque_pass;
    int fsu_pad0;
    vec4 fsu_color_scale;
    vec4 fsu_color_offset;
    vec2 fsu_tex_offset;
    vec2 fsu_tex_scale;
    vec2 fsu_aspect_ratio;
    vec2 fsu_pad1;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
float EdgeCoverage() {
    if (fsu_radius == 0.0) {
        vec2 r = 2.0 * v_texcoord - 1.0;
        float d = min(1.0 - abs(r.x), 1.0 - abs(r.y));
        float s = 0.5 * fwidth(d);
        return clamp((d + s) / (2.0 * s), 0.0, 1.0);
    }
    vec2 r = (2.0 * v_texcoord - 1.0) * fsu_aspect_ratio;
    vec2 extents = fsu_aspect_ratio - fsu_radius;
    float l = length(r - clamp(r, -extents, extents));
    float s = abs(0.5 * fwidth(l));
    return clamp(1.0 - (l - (fsu_radius - s)) / (2.0 * s), 0.0, 1.0);
}
vec4 SpriteColor(vec4 scale, vec4 offset) {
    vec4 c = texture(u_texture, fsu_tex_offset + fsu_tex_scale * v_texcoord);
    c = FastColorTransform(c, vec4(scale.rgb, scale.a * fsu_alpha), offset);
    return fsu_opaque_pass != 0 ? c : c * EdgeCoverage();
}
