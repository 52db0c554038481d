#version 330 core
// Every vertex shader starts here. Clip-space y is turned over so that row 0 of every framebuffer is
// the top of the picture.
#define FIX_CLIPSPACE(p) p.y = -p.y
