#!/usr/bin/env python3
"""Writes the loopback server's routes for the CLI benchmarks: /share/page is a realistic share
page of about 100 KB (a head, the player with the preview image halfway down, comments and
scripts after it); every other path answers a small page after 50 ms.

    share_page.py ROUTES_FILE [PAGE_FILE]      (PAGE_FILE: the share page alone, for --page)
"""
import json
import sys

filler = "".join(
    '<div class="comment"><span class="user">用户%04d</span><p>今天的晚霞太美了，'
    '这是第 %d 条评论。Lovely sunset!</p></div>\n' % (i, i) for i in range(475))
script = '<script>window.__DATA__ = {"items": [%s]};</script>\n' % ",".join(
    '{"id": %d, "cover": "https://p.v.test/cover/%d.jpeg"}' % (i, i) for i in range(600))
half = len(filler) // 2
page = ('<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8">'
        '<title>小林的作品 - 分享</title></head><body>\n' + filler[:half] +
        '<div class="player"><img class="video-preview" '
        'src="https://v.v.test/obj/tos/7301/clip_720p.jpg?x-expires=1700000000&amp;sig=ab12" '
        'alt=""></div>\n' + filler[half:] + script + '</body></html>\n')
slow = ('<html><body><img class="video-preview" src="/v/clip.jpg"></body></html>')
routes = {"/share/page": {"body": page},
          "*": {"body": slow, "delay": 0.05}}
with open(sys.argv[1], "w") as routes_file:
    json.dump(routes, routes_file, ensure_ascii=False)
if len(sys.argv) > 2:
    with open(sys.argv[2], "w", encoding="utf-8") as page_file:
        page_file.write(page)
