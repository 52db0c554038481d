// The point of gradient space under a vertex. The fill writes the inverse gradient matrix's 2 x 2
// part as (m0, m1, m3, m4) of a column-major 3 x 3 matrix, so (x, z) is the first row and (y, w)
// the second; every gradient program pairs them this way.
vec2 GradientPoint(vec4 base, vec2 offset, vec2 p) {
    return vec2(dot(base.xz, p), dot(base.yw, p)) + offset;
}
