// The focal radial gradient: the ratio of the distance from the focal point p0 to the pixel and from
// p0 through the pixel to the circle around p1.
float RadialOffset(vec2 position, vec2 p0, vec2 p1, float radius) {
    vec2 f = p0 - p1;
    float c = dot(f, f) - radius * radius;
    vec2 d = position - p0;
    float a = dot(d, d);
    float b = 2.0 * dot(f, d);
    return 2.0 * a / (sqrt(b * b - 4.0 * a * c) - b);
}
