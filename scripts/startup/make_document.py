#!/usr/bin/env python3
"""Copies a bundle and grows its canvas to COUNT objects: the objects after the first frame are
repeated, each copy with an id of its own, over the view the presentation starts on."""
import re
import shutil
import sys

source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
shutil.copytree(source, target, dirs_exist_ok=True)
xml = open(f"{source}/talvo.xml", encoding="utf-8").read()
start = xml.index("<zObjects>")
body_start = xml.index("<array>", start) + len("<array>")
body_end = xml.index("</zObjects>", start)
body_end = xml.rindex("</array>", body_start, body_end)
body = xml[body_start:body_end]
objects = re.findall(r"\n      <(z[A-Za-z]+)>.*?\n      </\1>", body, re.S)
blocks = [m.group(0) for m in re.finditer(r"\n      <(z[A-Za-z]+)>.*?\n      </\1>", body, re.S)]
copyable = [b for b in blocks if "Frame>" not in b.split("\n")[1]]
extra = []
for i in range(max(0, count - len(blocks))):
    block = copyable[i % len(copyable)]
    block = re.sub(r'<id><string value="([^"]*)"/></id>', rf'<id><string value="\1-copy{i}"/></id>', block)
    x, y = -380 + (i % 20) * 40, -200 + (i // 20) * 40
    block = re.sub(r'<transform2D x="[^"]*" y="[^"]*" rotation="([^"]*)" scale="[^"]*"/>',
                   rf'<transform2D x="{x}" y="{y}" rotation="\1" scale="0.08"/>', block, count=1)
    extra.append(block)
open(f"{target}/talvo.xml", "w", encoding="utf-8").write(xml[:body_end] + "".join(extra) + xml[body_end:])
print(len(blocks) + len(extra))
