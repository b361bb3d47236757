"""Turns the benchmark scripts' outputs (one file each in WORK) into docs/benchmarks.md and the
chart's data. Called by bench/report.sh:  report_page.py WORK PAGE CHART_DATA
"""
import re
import sys
from pathlib import Path

work, page, chart = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
text = {path.stem: path.read_text() for path in work.glob("*.txt")}
machine = dict(line.split("=", 1) for line in text["machine"].splitlines() if "=" in line)


def number(name, pattern):
    found = re.search(pattern, text[name], re.M)
    if not found:
        raise SystemExit(f"no figure /{pattern}/ in the output of {name}")
    return float(found.group(1))


rows = []    # (what, ours, theirs, ratio text)
chart_rows = []  # (label, ratio)

alone = number("pairs", r"lumaclip-cli URL\s+median\s+([\d.]+) ms")
curl_alone = number("pairs", r"curl -s -o /dev/null URL\s+median\s+([\d.]+) ms")
pair_ratio = number("pairs", r"ratio over \d+ pairs: median ([\d.]+)")
rows.append(("One share page (100 KB): lumaclip-cli vs `curl -s -o /dev/null` alone, run in turn "
             "pair by pair", f"{alone:.2f} ms", f"{curl_alone:.2f} ms", f"{pair_ratio:.2f}"))
chart_rows.append(("one link vs curl alone", pair_ratio))

ours = number("one-link", r"^\s*lumaclip-cli\s+([\d.]+) ms")
pipe = number("one-link", r"^\s*curl \| grep\s+([\d.]+) ms")
ytdlp = number("one-link", r"^\s*yt-dlp -g\s+([\d.]+) ms")
rows.append(("One share page (100 KB): lumaclip-cli vs `curl | grep`", f"{ours:.1f} ms",
             f"{pipe:.1f} ms", f"{ours / pipe:.2f}"))
rows.append(("The same page: `yt-dlp -g` (fails: unsupported URL) vs lumaclip-cli",
             f"{ytdlp:.0f} ms", f"{ours:.1f} ms", f"{ytdlp / ours:.0f} × slower"))
chart_rows.append(("one link vs curl | grep", ours / pipe))

batch = number("batch", r"lumaclip-cli --jobs 32\s+([\d.]+) s")
parallel = number("batch", r"curl --parallel-max 32\s+([\d.]+) s")
rows.append(("2,000 links, 32 at a time: lumaclip-cli vs `curl --parallel`", f"{batch:.2f} s",
             f"{parallel:.2f} s", f"{batch / parallel:.2f}"))
chart_rows.append(("2,000 links vs curl --parallel", batch / parallel))

# The 64 MiB block comes first in the script's output.
fetch = number("fetch", r"^\s*FetchWebPage\s+([\d.]+) ms")
cli_fetch = number("fetch", r"^\s*lumaclip-cli fetch -o /dev/null\s*([\d.]+) ms")
curl = number("fetch", r"^\s*curl -o /dev/null\s+([\d.]+) ms")
rows.append(("A 64 MiB page kept in memory: the request routine vs `curl -o /dev/null`",
             f"{fetch:.1f} ms", f"{curl:.1f} ms", f"{fetch / curl:.2f}"))
floor = number("fetch", r"curl \+ the body in fresh memory\s*([\d.]+) ms")
rows.append(("The same vs curl plus a 64 MiB body in fresh memory (the least keeping it can cost)",
             f"{fetch:.1f} ms", f"{floor:.1f} ms", f"{fetch / floor:.2f}"))
kept = number("fetch", r"libcurl keeping the body \(realloc\)\s*([\d.]+) ms")
rows.append(("The same vs a plain libcurl program keeping the body (a realloc'd buffer)",
             f"{fetch:.1f} ms", f"{kept:.1f} ms", f"{fetch / kept:.2f}"))
rows.append(("A 64 MiB page: `lumaclip-cli fetch -o /dev/null` vs `curl -o /dev/null`",
             f"{cli_fetch:.1f} ms", f"{curl:.1f} ms", f"{cli_fetch / curl:.2f}"))
chart_rows.append(("64 MiB page to a file vs curl", cli_fetch / curl))
chart_rows.append(("64 MiB page in memory vs curl", fetch / curl))

start = number("startup", r"median (\d+) ms")
start_rss = number("startup", r"peak RSS: median ([\d.]+) MiB")
rows.append(("The window: launch to shown (median), peak memory", f"{start:.0f} ms, "
             f"{start_rss:.1f} MiB", "", ""))
resolve_rss = number("memory", r"resolve a 128 MiB page\s+peak RSS\s+([\d.]+) MiB")
fetch_rss = number("memory", r"fetch -o FILE of 1 GiB\s+peak RSS\s+([\d.]+) MiB")
rows.append(("Peak memory resolving a 128 MiB page", f"{resolve_rss:.1f} MiB", "128 MiB page",
             f"{resolve_rss / 128:.2f} × the page"))
rows.append(("Peak memory fetching 1 GiB to a file", f"{fetch_rss:.1f} MiB", "", ""))

chart.write_text("".join(f'"{label}" {ratio:.3f}\n' for label, ratio in chart_rows))

lines = [
    "# Benchmarks",
    "",
    "Lumaclip against the tools people use for the same job, on one machine in one run. Every",
    "server is on loopback (`tests/server/test_server.py`), so the figures measure the programs, not",
    "a network. Regenerate this page and its chart with one command:",
    "",
    "```sh",
    "bench/report.sh",
    "```",
    "",
    f"Machine: {machine['processor']}, {machine['cores']} cores, {machine['memory']}; "
    f"{machine['system']}; {machine['compiler']}; {machine['curl']}. "
    f"Commit {machine['commit']}, {machine['date']}.",
    "",
    "![Lumaclip's time relative to the other tool](benchmarks.svg)",
    "",
    "| what | Lumaclip | the other tool | ratio |",
    "|---|---|---|---|",
]
lines += ["| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |" for row in rows]
lines += ["", "Times are medians (the one-link figures: means of hyperfine runs); a ratio below 1 "
          "means Lumaclip is faster. Each script's own output follows.", ""]
for name, title in (("pairs", "One link against curl alone (`bench/cli/startup.sh`)"),
                    ("one-link", "One link (`bench/cli/bench.sh`)"),
                    ("batch", "2,000 links (`bench/cli/batch.sh`)"),
                    ("fetch", "A 64 MiB page (`bench/platform/fetch_vs_curl.sh`)"),
                    ("startup", "The window's start (`bench/platform/startup.sh`)"),
                    ("memory", "Memory (`bench/cli/memory.sh`)")):
    lines += [f"## {title}", "", "```", text[name].rstrip(), "```", ""]
page.write_text("\n".join(lines))
