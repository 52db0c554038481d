/*
 * Holds the GLSL text of the GL back end's pixel shaders, looked up by shader index, along with
 * the sampler uniforms each one declares. No body has a #version line, and each uses o_color,
 * FastColorTransform or Premultiply without declaring them. A body therefore compiles only with
 * kPixelShaderPrelude placed before it. Uniform data reaches a shader through a std140 block named
 * Fragment. PS 0, 11 and 18 have no such block and read only textures and varyings.
 */
#include "render/backend/RenderBackend.h"
#include "render/gl/ShaderSources.h"

namespace talvo::render {

// Textures hold premultiplied colour. The colour transform scales and offsets the colour before it
// is premultiplied again by the scale's alpha.
const char* const kPixelShaderPrelude = R"(#version 330 core
out vec4 o_color;
vec4 FastColorTransform(vec4 c, vec4 scale, vec4 offset) {
    vec3 rgb = clamp(c.rgb * scale.rgb + offset.rgb * c.a, 0.0, 1.0);
    return vec4(rgb, c.a) * scale.a;
}
vec4 Premultiply(vec4 c, float alpha) {
    float a = c.a * alpha;
    return vec4(c.rgb * a, a);
}
)";

namespace {

// Two vec4 members at std140 offsets 0 and 16, two 16-byte units, shared by PS 1, 2, 7 and 8.
// FastColorTransform adds the offset times c.a, so premultiplied input stays premultiplied.
// Example: c = (0.4, 0.2, 0, 0.5), scale (1, 1, 1, 0.5) and offset (0.2, 0, 0, 0) give rgb (0.5,
// 0.2, 0), then (0.25, 0.1, 0, 0.25) after the scale's alpha. PS 8 reads only fsu_color_scale.a.
#define COLOR_TRANSFORM_BLOCK \
    "layout(std140) uniform Fragment {\n" \
    "    vec4 fsu_color_scale;\n" \
    "    vec4 fsu_color_offset;\n" \
    "};\n"

// fsu_color sits at std140 offset 0 and fsu_alpha at 16, used by PS 9 and 10. Premultiply treats
// fsu_color as straight colour. Example: (1, 0.5, 0, 0.8) with fsu_alpha 0.5 gives alpha 0.4 and
// output (0.4, 0.2, 0, 0.4). PS 10 also multiplies fsu_alpha by the dash texture's red channel at
// (v_dash, 0.5), so a texel of 0 leaves a gap in the line.
#define SOLID_BLOCK \
    "layout(std140) uniform Fragment {\n" \
    "    vec4 fsu_color;\n" \
    "    float fsu_alpha;\n" \
    "};\n"

// The focal radial gradient: the ratio of the distance from the focal point p0 to the pixel and from
// p0 through the pixel to the circle around p1.
#define RADIAL_OFFSET \
    "float RadialOffset(vec2 position, vec2 p0, vec2 p1, float radius) {\n" \
    "    vec2 f = p0 - p1;\n" \
    "    float c = dot(f, f) - radius * radius;\n" \
    "    vec2 d = position - p0;\n" \
    "    float a = dot(d, d);\n" \
    "    float b = 2.0 * dot(f, d);\n" \
    "    return 2.0 * a / (sqrt(b * b - 4.0 * a * c) - b);\n" \
    "}\n"

// PS 16 and PS 17: the sprite's anti-aliased edge, from straight or rounded corners.
#define SPRITE_BLOCK_AND_COVERAGE \
    "layout(std140) uniform Fragment {\n" \
    "    float fsu_alpha;\n" \
    "    float fsu_radius;\n" \
    "    int fsu_opaque_pass;\n" \
    "    int fsu_pad0;\n" \
    "    vec4 fsu_color_scale;\n" \
    "    vec4 fsu_color_offset;\n" \
    "    vec2 fsu_tex_offset;\n" \
    "    vec2 fsu_tex_scale;\n" \
    "    vec2 fsu_aspect_ratio;\n" \
    "    vec2 fsu_pad1;\n" \
    "};\n" \
    "uniform sampler2D u_texture;\n" \
    "in vec2 v_texcoord;\n" \
    "float EdgeCoverage() {\n" \
    "    if (fsu_radius == 0.0) {\n" \
    "        vec2 r = 2.0 * v_texcoord - 1.0;\n" \
    "        float d = min(1.0 - abs(r.x), 1.0 - abs(r.y));\n" \
    "        float s = 0.5 * fwidth(d);\n" \
    "        return clamp((d + s) / (2.0 * s), 0.0, 1.0);\n" \
    "    }\n" \
    "    vec2 r = (2.0 * v_texcoord - 1.0) * fsu_aspect_ratio;\n" \
    "    vec2 extents = fsu_aspect_ratio - fsu_radius;\n" \
    "    float l = length(r - clamp(r, -extents, extents));\n" \
    "    float s = abs(0.5 * fwidth(l));\n" \
    "    return clamp(1.0 - (l - (fsu_radius - s)) / (2.0 * s), 0.0, 1.0);\n" \
    "}\n" \
    "vec4 SpriteColor(vec4 scale, vec4 offset) {\n" \
    "    vec4 c = texture(u_texture, fsu_tex_offset + fsu_tex_scale * v_texcoord);\n" \
    "    c = FastColorTransform(c, vec4(scale.rgb, scale.a * fsu_alpha), offset);\n" \
    "    return fsu_opaque_pass != 0 ? c : c * EdgeCoverage();\n" \
    "}\n"

// PS 20 and PS 21: a Gaussian of sigma 4 over 17 taps, sqrt(2 / pi) exp(-k^2 / 32) for |k| = 0..8.
#define BLUR_17_WEIGHTS \
    "layout(std140) uniform Fragment {\n" \
    "    vec2 fsu_texelsize;\n" \
    "};\n" \
    "in vec2 v_texcoord;\n" \
    "const float kWeights[9] = float[9](0.7978846, 0.7733363, 0.7041307, 0.6022749, 0.4839415,\n" \
    "                                  0.3652982, 0.2590352, 0.1725546, 0.1079819);\n"

// PS 0: the texture as it is.
const char* const kPS0 = R"(
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    o_color = texture(u_texture, v_texcoord);
}
)";

// PS 1: colour transform of the texture.
const char* const kPS1 = COLOR_TRANSFORM_BLOCK R"(
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    o_color = FastColorTransform(texture(u_texture, v_texcoord), fsu_color_scale, fsu_color_offset);
}
)";

// PS 2: colour transform of vertex colour times texture.
const char* const kPS2 = COLOR_TRANSFORM_BLOCK R"(
uniform sampler2D u_texture;
in vec2 v_texcoord;
in vec4 v_color;
void main() {
    o_color = FastColorTransform(v_color * texture(u_texture, v_texcoord), fsu_color_scale, fsu_color_offset);
}
)";

// PS 3: box filter for strong minification.
const char* const kPS3 = R"(
layout(std140) uniform Fragment {
    ivec2 fsu_sample_count;
    vec2 fsu_start_offset;
    vec2 fsu_sample_dist;
    float fsu_sample_weight;
    vec4 fsu_color_scale;
    vec4 fsu_color_offset;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < fsu_sample_count.x; ++i) {
        for (int j = 0; j < fsu_sample_count.y; ++j) {
            sum += texture(u_texture, v_texcoord + fsu_start_offset + vec2(i, j) * fsu_sample_dist);
        }
    }
    o_color = FastColorTransform(sum * fsu_sample_weight, fsu_color_scale, fsu_color_offset);
}
)";

// PS 4: two-colour linear gradient.
const char* const kPS4 = R"(
layout(std140) uniform Fragment {
    vec4 fsu_grad_colors[2];
    float fsu_grad_steps_begin;
    float fsu_grad_steps_end;
    float fsu_alpha;
};
in float v_offset;
void main() {
    float weight = clamp((v_offset - fsu_grad_steps_begin) / (fsu_grad_steps_end - fsu_grad_steps_begin), 0.0, 1.0);
    o_color = Premultiply(mix(fsu_grad_colors[0], fsu_grad_colors[1], weight), fsu_alpha);
}
)";

// PS 5: two-colour radial gradient with a focal point.
const char* const kPS5 = R"(
layout(std140) uniform Fragment {
    vec2 fsu_grad_p0;
    vec2 fsu_grad_p1;
    vec4 fsu_grad_colors[2];
    float fsu_grad_steps_begin;
    float fsu_grad_steps_end;
    float fsu_radius;
    float fsu_alpha;
};
in vec2 v_grad_pos;
)" RADIAL_OFFSET R"(
void main() {
    float offset = RadialOffset(v_grad_pos, fsu_grad_p0, fsu_grad_p1, fsu_radius);
    float weight = clamp((offset - fsu_grad_steps_begin) / (fsu_grad_steps_end - fsu_grad_steps_begin), 0.0, 1.0);
    o_color = Premultiply(mix(fsu_grad_colors[0], fsu_grad_colors[1], weight), fsu_alpha);
}
)";

// PS 6: gradient of up to 15 colours, linear or radial, padded, repeated or reflected.
const char* const kPS6 = R"(
layout(std140) uniform Fragment {
    vec2 fsu_grad_p0;
    vec2 fsu_grad_p1;
    vec4 fsu_grad_colors[15];
    vec4 fsu_grad_steps[4];
    float fsu_radius;
    float fsu_alpha;
    int fsu_grad_linear;
    int fsu_count;
    int fsu_spread_repeat;
    int fsu_spread_reflect;
};
in vec2 v_grad_pos;
)" RADIAL_OFFSET R"(
float Stop(int k) { return fsu_grad_steps[k >> 2][k & 3]; }
vec4 Blend(vec4 color, int k, float offset) {
    return mix(color, fsu_grad_colors[k], clamp((offset - Stop(k - 1)) / (Stop(k) - Stop(k - 1)), 0.0, 1.0));
}
void main() {
    float offset;
    if (fsu_grad_linear != 0) {
        vec2 u = fsu_grad_p1 - fsu_grad_p0;
        offset = dot(u / dot(u, u), v_grad_pos - fsu_grad_p0);
    } else {
        offset = RadialOffset(v_grad_pos, fsu_grad_p0, fsu_grad_p1, fsu_radius);
    }
    if (fsu_spread_repeat != 0) {
        offset = abs(fract(offset));
    }
    if (fsu_spread_reflect != 0) {
        offset = 1.0 - abs(1.0 - 2.0 * fract(abs(offset) / 2.0));
    }
    vec4 color = fsu_grad_colors[0];
    for (int k = 1; k < 8; ++k) {
        color = Blend(color, k, offset);
    }
    if (fsu_count > 8) {
        for (int k = 8; k < 15; ++k) {
            color = Blend(color, k, offset);
        }
    }
    o_color = Premultiply(color, fsu_alpha);
}
)";

// PS 7: alpha cutout: the texture's red channel masks the vertex colour.
const char* const kPS7 = COLOR_TRANSFORM_BLOCK R"(
uniform sampler2D u_texture;
in vec2 v_texcoord;
in vec4 v_color;
void main() {
    float mask = texture(u_texture, v_texcoord).r;
    o_color = FastColorTransform(v_color, vec4(fsu_color_scale.rgb, fsu_color_scale.a * mask), fsu_color_offset);
}
)";

// PS 8: alpha mask; nearly transparent fragments are dropped so they leave the stencil alone.
const char* const kPS8 = COLOR_TRANSFORM_BLOCK R"(
uniform sampler2D u_texture;
in vec2 v_texcoord;
in vec4 v_color;
void main() {
    float alpha = v_color.a * texture(u_texture, v_texcoord).r * fsu_color_scale.a;
    if (alpha < 0.01) {
        discard;
    }
    o_color = vec4(v_color.rgb * alpha, alpha);
}
)";

// PS 9: solid colour.
const char* const kPS9 = SOLID_BLOCK R"(
void main() {
    o_color = Premultiply(fsu_color, fsu_alpha);
}
)";

// PS 10: solid colour cut by a one-row dash pattern.
const char* const kPS10 = SOLID_BLOCK R"(
uniform sampler2D u_texture;
in float v_dash;
void main() {
    o_color = Premultiply(fsu_color, fsu_alpha * texture(u_texture, vec2(v_dash, 0.5)).r);
}
)";

// PS 11: the vertex colour.
const char* const kPS11 = R"(
in vec4 v_color;
void main() {
    o_color = v_color;
}
)";

// PS 12: a palette image composed of a reference frame and a delta inside a sub-rectangle.
const char* const kPS12 = R"(
layout(std140) uniform Fragment {
    vec2 fsu_palette_offsets;
    vec2 fsu_palette_dim;
    vec2 fsu_color_index_multiplier;
    vec2 fsu_transparent_color_index;
    vec2 fsu_reference_color_index;
    vec2 fsu_palette_texel_center;
    float fsu_alpha;
};
uniform sampler2D u_ref_texture;
uniform sampler2D u_delta_texture;
uniform sampler2D u_palette_texture;
in vec2 v_texcoord;
in vec2 v_texcoord1;
vec4 PaletteColor(float offset) {
    return texture(u_palette_texture, vec2(fract(offset), floor(offset) / fsu_palette_dim.y + fsu_palette_texel_center.y));
}
void main() {
    vec4 ref = texture(u_ref_texture, v_texcoord);
    vec4 delta = texture(u_delta_texture, v_texcoord1);
    vec2 index = vec2(ref.r + ref.g * fsu_color_index_multiplier.x, delta.r + delta.g * fsu_color_index_multiplier.y);
    vec2 offset = index * fsu_palette_dim.x + fsu_palette_offsets + fsu_palette_texel_center.x;
    vec2 opaque = step(0.5, abs(index * 255.0 - fsu_transparent_color_index));
    bool inside = all(greaterThanEqual(v_texcoord1, vec2(0.0))) && all(lessThanEqual(v_texcoord1, vec2(1.0)));
    float deltaOpaque = inside ? opaque.y : 1.0;
    vec4 result = PaletteColor(offset.x) * opaque.x * deltaOpaque;
    if (inside && opaque.y > 0.0 && fsu_reference_color_index.x >= 0.5 &&
        abs(index.y * 255.0 - fsu_reference_color_index.y) >= 0.5) {
        result = PaletteColor(offset.y);
    }
    o_color = Premultiply(result, fsu_alpha);
}
)";

// PS 13: alpha-only blur from bilinear taps two texels apart, each averaging a pair of texels.
const char* const kPS13 = R"(
layout(std140) uniform Fragment {
    vec4 fsu_step_size;
    int fsu_steps;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    int halfSteps = fsu_steps / 2;
    vec2 stepSize = fsu_step_size.xy;
    vec2 start = v_texcoord - stepSize * (float(halfSteps) - 0.5);
    float sum = 0.0;
    for (int i = 0; i < halfSteps; ++i) {
        sum += texture(u_texture, start + stepSize * float(2 * i)).a;
    }
    sum = sum * 2.0 + texture(u_texture, start + stepSize * (float(2 * halfSteps) - 0.5)).a;
    o_color = vec4(0.0, 0.0, 0.0, sum / float(fsu_steps));
}
)";

// PS 14: image in a rounded rectangle with an anti-aliased edge, in pixel coordinates.
const char* const kPS14 = R"(
layout(std140) uniform Fragment {
    vec2 fsu_center;
    vec2 fsu_axis_a;
    vec2 fsu_axis_b;
    vec2 fsu_extents;
    float fsu_radius;
    vec4 fsu_color_scale;
    vec4 fsu_color_offset;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
void main() {
    vec2 p = gl_FragCoord.xy - fsu_center;
    vec2 r = vec2(dot(p, fsu_axis_a), dot(p, fsu_axis_b));
    vec2 d = r - clamp(r, -fsu_extents, fsu_extents);
    float coverage = clamp(0.71 * (fsu_radius - length(d)) + 0.5, 0.0, 1.0);
    vec4 scale = vec4(fsu_color_scale.rgb, fsu_color_scale.a * coverage);
    o_color = FastColorTransform(texture(u_texture, v_texcoord), scale, fsu_color_offset);
}
)";

// PS 15: 8-bit paletted image with one transparent index.
const char* const kPS15 = R"(
layout(std140) uniform Fragment {
    float fsu_paletteRow;
    float fsu_transparentColor;
};
uniform sampler2D u_imageTex;
uniform sampler2D u_paletteTex;
in vec2 v_texcoord;
void main() {
    float index = texture(u_imageTex, v_texcoord).r;
    if (abs(255.0 * index - fsu_transparentColor) < 0.5) {
        o_color = vec4(0.0);
        return;
    }
    o_color = texture(u_paletteTex, vec2(index * (255.0 / 256.0) + 1.0 / 512.0, fsu_paletteRow));
}
)";

// PS 16: anti-aliased sprite.
const char* const kPS16 = SPRITE_BLOCK_AND_COVERAGE R"(
void main() {
    o_color = SpriteColor(fsu_color_scale, fsu_color_offset);
}
)";

// PS 17: anti-aliased sprite with the colour transform of its vertices.
const char* const kPS17 = SPRITE_BLOCK_AND_COVERAGE R"(
in vec4 v_color_scale;
in vec4 v_color_offset;
void main() {
    o_color = SpriteColor(clamp(v_color_scale, 0.0, 1.0), clamp(v_color_offset, 0.0, 1.0));
}
)";

// PS 18: image cut out by a smoothed mask.
const char* const kPS18 = R"(
uniform sampler2D u_texture;
uniform sampler2D u_mask;
in vec2 v_texcoord;
void main() {
    float alpha = clamp((texture(u_mask, v_texcoord).a - 0.5) / (0.65 - 0.5), 0.0, 1.0);
    o_color = vec4(texture(u_texture, v_texcoord).rgb * alpha, alpha);
}
)";

// PS 19: chroma key: transparency grows with nearness to the key colour in OKLab.
const char* const kPS19 = R"(
layout(std140) uniform Fragment {
    vec3 fsu_keyColorLab;
    vec2 fsu_sampleDist;
    float fsu_spillFactor;
    float fsu_dampeningFactor;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
vec3 LinearRgbToOklab(vec3 c) {
    vec3 lms = vec3(0.4122214708 * c.r + 0.5363325363 * c.g + 0.0514459929 * c.b,
                    0.2119034982 * c.r + 0.6806995451 * c.g + 0.1073969566 * c.b,
                    0.0883024619 * c.r + 0.2817188376 * c.g + 0.6299787005 * c.b);
    lms = sign(lms) * pow(abs(lms), vec3(1.0 / 3.0));
    return vec3(0.2104542553 * lms.x + 0.7936177850 * lms.y - 0.0040720468 * lms.z,
                1.9779984951 * lms.x - 2.4285922050 * lms.y + 0.4505937099 * lms.z,
                0.0259040371 * lms.x + 0.7827717662 * lms.y - 0.8086757660 * lms.z);
}
void main() {
    vec2 dist = fsu_sampleDist;
    vec4 centre = texture(u_texture, v_texcoord);
    vec4 around = texture(u_texture, v_texcoord + vec2(dist.x, dist.y * 0.5)) +
                  texture(u_texture, v_texcoord - vec2(dist.x, dist.y * 0.5)) +
                  texture(u_texture, v_texcoord + vec2(dist.x * 0.5, -dist.y)) +
                  texture(u_texture, v_texcoord - vec2(dist.x * 0.5, -dist.y));
    vec3 average = (around.rgb * 2.0 + centre.rgb) / 9.0;
    vec3 d = LinearRgbToOklab(average) - fsu_keyColorLab;
    d.x = d.x * d.x;
    float alpha = pow(clamp(length(d) / fsu_spillFactor, 0.0, 1.0), fsu_dampeningFactor);
    o_color = centre * alpha;
}
)";

// PS 20: horizontal blur that leaves out masked texels; alpha tells how much unmasked area fed it.
const char* const kPS20 = BLUR_17_WEIGHTS R"(
uniform sampler2D u_mask;
uniform sampler2D u_texture;
void main() {
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int k = -8; k <= 8; ++k) {
        vec2 at = v_texcoord + vec2(float(k) * fsu_texelsize.x, 0.0);
        float w = kWeights[abs(k)] * (1.0 - texture(u_mask, at).a);
        sum += w * texture(u_texture, at).rgb;
        weights += w;
    }
    o_color = vec4(weights != 0.0 ? sum / weights : sum, weights);
}
)";

// PS 21: vertical blur weighted by each sample's own alpha.
const char* const kPS21 = BLUR_17_WEIGHTS R"(
uniform sampler2D u_texture;
void main() {
    vec3 sum = vec3(0.0);
    float weights = 0.0;
    for (int k = -8; k <= 8; ++k) {
        vec4 texel = texture(u_texture, v_texcoord + vec2(0.0, float(k) * fsu_texelsize.y));
        float w = kWeights[abs(k)] * texel.a;
        sum += w * texel.rgb;
        weights += w;
    }
    o_color = vec4(weights != 0.0 ? sum / weights : sum, 1.0);
}
)";

// PS 22: alpha-only Gaussian of radius 6 from seven bilinear taps along fsu_texelsize.
const char* const kPS22 = R"(
layout(std140) uniform Fragment {
    vec2 fsu_texelsize;
};
uniform sampler2D u_texture;
in vec2 v_texcoord;
const float kOffsets[7] = float[7](-5.3518057, -3.4039848, -1.4584296, 0.4861147, 2.4309986, 4.3775406, 6.0);
const float kWeights[7] = float[7](0.0527110, 0.1394403, 0.2393373, 0.2666408, 0.1928278, 0.0904987, 0.0185440);
void main() {
    float alpha = 0.0;
    for (int i = 0; i < 7; ++i) {
        alpha += kWeights[i] * texture(u_texture, v_texcoord + kOffsets[i] * fsu_texelsize).a;
    }
    o_color = vec4(0.0, 0.0, 0.0, alpha);
}
)";

// Entry i is the text of PS i, the number given in its comment. kSamplers holds the same shader's
// samplers at the same i, so the two arrays must change together. PS 6 has the largest Fragment
// block: colours start at std140 byte 16, stops at 256 and the four ints at 328, ending at byte
// 344, or 22 units once rounded to 16. Its Stop(k) reads fsu_grad_steps[k >> 2][k & 3], so stop 5
// is steps[1].y. Stops 8 to 14 are blended only when fsu_count exceeds 8, and reflect maps offset
// 1.3 to 0.7.
const char* const kPixelShaders[kPixelShaderCount] = {kPS0,  kPS1,  kPS2,  kPS3,  kPS4,  kPS5,  kPS6,  kPS7,
                                                       kPS8,  kPS9,  kPS10, kPS11, kPS12, kPS13, kPS14, kPS15,
                                                       kPS16, kPS17, kPS18, kPS19, kPS20, kPS21, kPS22};

// Row i names the sampler uniforms of PS i in the order its text declares them. PS 20 declares
// u_mask before u_texture, and PS 18 declares them the other way round. PS 12 has the most, three.
// An empty row marks a shader that samples no texture: PS 4, 5, 6, 9 and 11. Changing a shader's
// samplers means changing its row here too.
const SamplerSlots kSamplers[kPixelShaderCount] = {
    {{"u_texture"}},                                           // 0
    {{"u_texture"}},                                           // 1
    {{"u_texture"}},                                           // 2
    {{"u_texture"}},                                           // 3
    {{}},                                                      // 4
    {{}},                                                      // 5
    {{}},                                                      // 6
    {{"u_texture"}},                                           // 7
    {{"u_texture"}},                                           // 8
    {{}},                                                      // 9
    {{"u_texture"}},                                           // 10
    {{}},                                                      // 11
    {{"u_ref_texture", "u_delta_texture", "u_palette_texture"}},  // 12
    {{"u_texture"}},                                           // 13
    {{"u_texture"}},                                           // 14
    {{"u_imageTex", "u_paletteTex"}},                          // 15
    {{"u_texture"}},                                           // 16
    {{"u_texture"}},                                           // 17
    {{"u_texture", "u_mask"}},                                 // 18
    {{"u_texture"}},                                           // 19
    {{"u_mask", "u_texture"}},                                 // 20
    {{"u_texture"}},                                           // 21
    {{"u_texture"}},                                           // 22
};

}  // namespace

// Returns null for an index outside [0, kPixelShaderCount), such as -1 or kPixelShaderCount
// itself. Otherwise it returns static text that lasts for the whole program. The text does not
// include the prelude, which the caller must place before it.
const char* GetPixelShaderText(int32_t index) {
    return index >= 0 && index < kPixelShaderCount ? kPixelShaders[index] : nullptr;
}

// An index out of range yields an empty SamplerSlots rather than failing, so callers can read the
// result without checking. The empty value looks like the row of a shader that samples nothing.
const SamplerSlots& GetPixelShaderSamplers(int32_t index) {
    // A function-local static is built once, on first use, and lasts to the end of the program, so
    // the returned reference stays valid.
    static const SamplerSlots kNone{};
    return index >= 0 && index < kPixelShaderCount ? kSamplers[index] : kNone;
}

}  // namespace talvo::render
