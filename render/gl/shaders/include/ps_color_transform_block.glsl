// The Fragment block of the shaders that apply only a colour transform.
layout(std140) uniform Fragment {
    vec4 fsu_color_scale;
    vec4 fsu_color_offset;
};
