// How far `offset` lies from the stop at `begin` towards the stop at `end`, 0 to 1. A stop repeated
// at the same offset is a hard edge that the later colour takes over from its offset on; dividing by
// its zero span would be undefined in GLSL (0 / 0 on a pixel right at the stop).
float GradientWeight(float offset, float begin, float end) {
    float span = end - begin;
    return span == 0.0 ? step(begin, offset) : clamp((offset - begin) / span, 0.0, 1.0);
}
