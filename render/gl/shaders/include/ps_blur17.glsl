// A Gaussian of sigma 4 over 17 taps, sqrt(2 / pi) exp(-k^2 / 32) for |k| = 0..8.
layout(std140) uniform Fragment {
    vec2 fsu_texelsize;
};
in vec2 v_texcoord;
const float kWeights[9] = float[9](0.7978846, 0.7733363, 0.7041307, 0.6022749, 0.4839415,
                                  0.3652982, 0.2590352, 0.1725546, 0.1079819);
