#version 330 core
// Every pixel shader starts here. Textures hold premultiplied colour; the colour transform scales and
// offsets the colour before it is premultiplied again by the scale's alpha.
out vec4 o_color;
vec4 FastColorTransform(vec4 c, vec4 scale, vec4 offset) {
    vec3 rgb = clamp(c.rgb * scale.rgb + offset.rgb * c.a, 0.0, 1.0);
    return vec4(rgb, c.a) * scale.a;
}
vec4 Premultiply(vec4 c, float alpha) {
    float a = c.a * alpha;
    return vec4(c.rgb * a, a);
}
