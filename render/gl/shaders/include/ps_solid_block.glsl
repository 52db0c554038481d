// The Fragment block of the solid-colour shaders.
layout(std140) uniform Fragment {
    vec4 fsu_color;
    float fsu_alpha;
};
