#!/usr/bin/env python3
"""Writes the counted OpenGL entry points of the render benchmarks: one definition for every function
the OpenGL headers declare (as platform/GL.h includes them), each counting its call by kind and
forwarding to the library's own (dlsym RTLD_NEXT). The benchmark executable then counts whatever
entry point the project calls, not a hand-kept list.

    make_gl_counter.py --cxx COMPILER --include SOURCE_ROOT --skip NAME,NAME... --out FILE
"""
import argparse
import re
import subprocess
import sys

DECLARATION = re.compile(r"(?P<result>[^;()]*?)\b(?P<name>gl[A-Z]\w*)\s*\((?P<params>[^;]*)\)\s*;")
ATTRIBUTE = re.compile(r"__attribute__\s*\(\(.*?\)\)")

# Calls after which the caller holds an answer the driver had to give: with a driver thread, each
# waits for that thread to catch up (and a read-back for the GPU as well).
READ_BACKS = {"glGetBufferSubData", "glReadPixels", "glReadnPixels", "glGetTexImage", "glGetnTexImage",
              "glGetTextureImage", "glGetTextureSubImage", "glGetCompressedTexImage", "glGetnCompressedTexImage",
              "glGetNamedBufferSubData"}
ANSWERING = re.compile(r"^gl(Get|Is|Map|Unmap|ClientWaitSync|FenceSync|CheckFramebufferStatus|CheckNamedFramebuffer"
                       r"|Finish|Read|Gen|Create|TestFence|PollAsync|ObjectPurgeable)")
DRAWS = re.compile(r"^gl(Multi)?Draw(Arrays|Elements|RangeElements|Transform|Mesh)")
# Program, texture, sampler, vertex array and fixed-function state binds.
STATE = re.compile(r"^gl(BindTexture|BindSampler|UseProgram|BindVertexArray|Blend|ColorMask|DepthMask|DepthFunc"
                   r"|Stencil)|^gl(Enable|Disable)i?$")


def kind(name):
    if name in READ_BACKS:
        return "ReadBack"
    if ANSWERING.match(name):
        return "Answer"
    if DRAWS.match(name):
        return "Draw"
    if STATE.match(name):
        return "State"
    return "Plain"


def split_params(params):
    parts, depth, current = [], 0, ""
    for ch in params:
        if ch == "," and depth == 0:
            parts.append(current)
            current = ""
            continue
        depth += ch == "("
        depth -= ch == ")"
        current += ch
    parts.append(current)
    return [p.strip() for p in parts if p.strip()]


def argument(param):
    names = re.findall(r"[A-Za-z_]\w*", re.sub(r"\[.*?\]", "", param))
    return names[-1] if names else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cxx", required=True)
    parser.add_argument("--include", required=True)
    parser.add_argument("--skip", default="")
    parser.add_argument("--out", required=True)
    options = parser.parse_args()
    skip = set(filter(None, options.skip.split(",")))
    source = '#include "platform/GL.h"\n'
    text = subprocess.run([options.cxx, "-x", "c++", "-E", "-P", "-I", options.include, "-"], input=source,
                          capture_output=True, text=True, check=True).stdout
    seen = set()
    out = ["// Written by render/bench/make_gl_counter.py at build time.",
           "#include <dlfcn.h>", '#include "platform/GL.h"', '#include "render/bench/GLCallCounter.h"',
           "using talvo::render::bench::detail::CallKind;", "using talvo::render::bench::detail::CountedCall;", ""]
    for match in DECLARATION.finditer(text):
        name = match.group("name")
        if name in seen or name in skip:
            continue
        result = re.split(r"[{}\n]", ATTRIBUTE.sub("", match.group("result")))[-1].replace("extern", "").strip()
        if not result or "typedef" in result or "(" in result:
            continue
        params = match.group("params").strip()
        parts = [] if params in ("", "void") else split_params(params)
        args = [argument(p) for p in parts]
        if any(a is None for a in args):
            print(f"make_gl_counter: cannot name the parameters of {name}", file=sys.stderr)
            return 1
        seen.add(name)
        out.append(f'extern "C" {result} {name}({params}) {{\n'
                   f'    const CountedCall counted(CallKind::{kind(name)}, "{name}");\n'
                   f'    static const auto real = reinterpret_cast<decltype(&::{name})>(dlsym(RTLD_NEXT, "{name}"));\n'
                   f"    return real({', '.join(args)});\n}}\n")
    if len(seen) < 300:
        print(f"make_gl_counter: only {len(seen)} entry points found", file=sys.stderr)
        return 1
    with open(options.out, "w") as f:
        f.write("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
