#!/usr/bin/env python3
"""ti-bench's figures as a chart and as tables.

Reads one or more JSON reports of ti-bench (--benchmark_out=<file>, whose
format is JSON, or --benchmark_format=json on stdout) and takes, for every
figure, the median over the reports. Writes an SVG of two panels: the warm
pairs' ratios (bridge / floor, and where a pair shows a required step alone,
bridge / floor with that step) against the 1.10 line, and the start-up
stages, bridge beside floor, in microseconds; given ti-host-bench's reports
too, a third panel of ti-host's jobs against Node 20 and their floors. With
--markdown it prints the same as Markdown tables instead.

  bench/chart.py run1.json [run2.json ...] -o docs/performance.svg
  bench/chart.py run1.json run2.json run3.json --markdown
  bench/chart.py bench1.json ... host1.json host2.json host3.json -o docs/performance.svg

Python 3 alone, no packages.
"""

import argparse
import json
import statistics
import sys
from xml.sax.saxutils import escape

WARM_TARGET = 1.10
JOB_TARGET = 1.3  # ti-host's jobs against their floors (start-up: 1.2)


def load(paths):
    """{benchmark name: {counter: [value per report]}}, in the first report's order."""
    figures = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
        for run in report.get("benchmarks", []):
            name = run.get("run_name", run["name"]).split("/iterations:")[0]
            if run.get("error_occurred"):
                continue
            counters = figures.setdefault(name, {})
            for key, value in run.items():
                if isinstance(value, (int, float)) and not isinstance(value, bool):
                    counters.setdefault(key, []).append(float(value))
    return {name: {key: statistics.median(values) for key, values in counters.items()}
            for name, counters in figures.items()}


def warm_pairs(figures):
    """The pairs of single calls: a ratio and per-call nanoseconds, no bytes per string."""
    rows = []
    for name, counters in figures.items():
        if "ratio" not in counters or "bridge_ns" not in counters:
            continue
        if name.startswith(("string", "start-up", "inherit", "dispose")):
            continue
        rows.append((name, counters))
    return rows


def start_up(figures):
    rows = []
    for name, counters in figures.items():
        if name.startswith("start-up: ") and "bridge_us" in counters:
            rows.append((name[len("start-up: "):], counters))
    return rows


def host_jobs(figures):
    """ti-host-bench's jobs, by name without the tihost/ prefix."""
    return [(name[len("tihost/"):], c) for name, c in figures.items()
            if name.startswith("tihost/") and "ratio_node" in c]


def host_markdown(figures, out):
    jobs = host_jobs(figures)
    if not jobs:
        return
    nan = float("nan")

    def ratio(c, key):
        return f"{c[key]:.2f}" if key in c else ""

    out.write("| job | N | ti-host (ms) | Node 20 (ms) | floor (ms) | ti-host / Node | "
              "ti-host / floor | peak RSS ti-host (MB) | Node | floor | ti-host / Node | "
              "ti-host / floor |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n")
    for name, c in jobs:
        floor_ms = number(c["floor_ms"]) if "floor_ms" in c else ""
        floor_mb = number(c["floor_MB"]) if "floor_MB" in c else ""
        out.write(f"| {name} | {c.get('N', 0):,.0f} | {number(c.get('ti_ms', nan))} | "
                  f"{number(c.get('node_ms', nan))} | {floor_ms} | {ratio(c, 'ratio_node')} | "
                  f"{ratio(c, 'ratio_floor')} | {number(c.get('ti_MB', nan))} | "
                  f"{number(c.get('node_MB', nan))} | {floor_mb} | {ratio(c, 'ratio_node_MB')} | "
                  f"{ratio(c, 'ratio_floor_MB')} |\n")
    delays = [(name, c) for name, c in jobs if "ti_p99_ns" in c]
    if delays:
        out.write("\n| job | one way, µs | ti-host | Node 20 | floor | ti-host / Node | "
                  "ti-host / floor |\n|---|---|---:|---:|---:|---:|---:|\n")
        for name, c in delays:
            for q in ("p50", "p99"):
                key = f"_{q}_ns"
                node_ratio = c["ti" + key] / c["node" + key] if "node" + key in c else nan
                floor_ratio = c["ti" + key] / c["floor" + key] if "floor" + key in c else nan
                out.write(f"| {name} | {q} | {c['ti' + key] / 1000:.1f} | "
                          f"{c.get('node' + key, nan) / 1000:.1f} | "
                          f"{c.get('floor' + key, nan) / 1000:.1f} | {node_ratio:.2f} | "
                          f"{floor_ratio:.2f} |\n")
        for name, c in delays:
            if "ti_java_B_per_answer" in c:
                out.write(f"\nJava heap allocated on the JavaScript thread per answer ({name}): "
                          f"{c['ti_java_B_per_answer']:.1f} B\n")


def number(value, digits=1):
    return f"{value:,.{digits}f}"


def markdown(figures, out):
    if not warm_pairs(figures):
        host_markdown(figures, out)
        return
    out.write("| call | bridge_ns | floor_ns | ratio | required step alone (ns) | "
              "ratio beyond the step |\n|---|---:|---:|---:|---:|---:|\n")
    for name, c in warm_pairs(figures):
        step = number(c["step_alone_ns"]) if "step_alone_ns" in c else ""
        beyond = f"{c['ratio_beyond_step']:.2f}" if "ratio_beyond_step" in c else ""
        out.write(f"| {name} | {number(c['bridge_ns'])} | {number(c['floor_ns'])} | "
                  f"{c['ratio']:.2f} | {step} | {beyond} |\n")
    out.write("\n| stage | bridge (µs) | floor (µs) | ratio |\n|---|---:|---:|---:|\n")
    for name, c in start_up(figures):
        floor = number(c["floor_us"], 0) if "floor_us" in c else ""
        ratio = f"{c['ratio']:.2f}" if "ratio" in c else ""
        out.write(f"| {name} | {number(c['bridge_us'], 0)} | {floor} | {ratio} |\n")
    out.write("\n| member | first (µs) | floor first (µs) | warm (ns) | floor warm (ns) | "
              "first / warm |\n|---|---:|---:|---:|---:|---:|\n")
    for name, c in figures.items():
        if name.startswith("first call: ") and "first_us" in c:
            out.write(f"| {name[len('first call: '):]} | {number(c['first_us'])} | "
                      f"{number(c.get('floor_first_us', float('nan')))} | "
                      f"{number(c.get('warm_ns', float('nan')), 0)} | "
                      f"{number(c.get('floor_warm_ns', float('nan')), 0)} | "
                      f"{number(c.get('first_per_warm', float('nan')), 0)} |\n")
    out.write("\n| string | bridge_ns | floor_ns | ratio | native heap B | Java heap B |\n"
              "|---|---:|---:|---:|---:|---:|\n")
    for name, c in figures.items():
        if name.startswith("string round trip: ") and "bridge_ns" in c:
            out.write(f"| {name[len('string round trip: '):]} | {number(c['bridge_ns'], 0)} | "
                      f"{number(c['floor_ns'], 0)} | {c['ratio']:.2f} | "
                      f"{number(c.get('bridge_heap_B', float('nan')))} | "
                      f"{number(c.get('bridge_java_B', float('nan')), 0)} |\n")
    out.write("\n| operation | bridge (µs) | floor (µs) | ratio |\n|---|---:|---:|---:|\n")
    for name in ("inherit(function Sub)", "dispose and rebind"):
        c = figures.get(name)
        if c:
            out.write(f"| {name} | {c['bridge_ns'] / 1000:.2f} | {c['floor_ns'] / 1000:.2f} | "
                      f"{c['ratio']:.2f} |\n")
    out.write("\n| left per operation | bridge V8 heap B | floor | bridge native heap B | floor |"
              " bridge RSS B | floor |\n|---|---:|---:|---:|---:|---:|---:|\n")
    for name, c in figures.items():
        if "memory left" in name and "bridge_v8_heap_B" in c:
            out.write(f"| {name} | {number(c['bridge_v8_heap_B'], 0)} | "
                      f"{number(c['floor_v8_heap_B'], 0)} | {number(c['bridge_native_heap_B'])} | "
                      f"{number(c['floor_native_heap_B'])} | {number(c['bridge_rss_B'], 0)} | "
                      f"{number(c['floor_rss_B'], 0)} |\n")
    if host_jobs(figures):
        out.write("\n")
        host_markdown(figures, out)


# --- the SVG ------------------------------------------------------------------------

BRIDGE = "#3b6ea8"
FLOOR = "#a8a8a8"
STEP = "#e0a030"
FONT = 'font-family="sans-serif" font-size="12"'


def text(x, y, content, anchor="start", extra=""):
    return (f'<text x="{x:.1f}" y="{y:.1f}" text-anchor="{anchor}" {FONT} {extra}>'
            f"{escape(content)}</text>")


def rect(x, y, width, height, colour):
    return (f'<rect x="{x:.1f}" y="{y:.1f}" width="{max(width, 0.5):.1f}" '
            f'height="{height:.1f}" fill="{colour}"/>')


def host_panel(figures, parts, y, label_width, plot_width, bar, gap):
    """ti-host's jobs from y down; where the panel ends (y when there are none)."""
    jobs = host_jobs(figures)
    if not jobs:
        return y
    parts.append(text(10, y, "ti-host's jobs: ti-host / Node 20 and ti-host / floor "
                      "(time; median of the per-round ratios)", extra='font-weight="bold"'))
    y += 14
    rows = [(name, c) for name, c in jobs]
    high = max([1.5] + [c.get(k, 0) + 0.1 for _, c in rows
                        for k in ("ratio_node", "ratio_floor")])
    high = min(high, 6.0)
    job_scale = plot_width / high

    def job_at(ratio):
        return label_width + min(max(ratio, 0), high) * job_scale

    top = y
    for name, c in rows:
        parts.append(text(label_width - 8, y + bar - 2, name, "end"))
        for key, colour, what in (("ratio_node", BRIDGE, "of Node 20"),
                                  ("ratio_floor", FLOOR, "of the floor")):
            if key not in c:
                continue
            parts.append(rect(job_at(0), y, job_at(c[key]) - job_at(0), bar, colour))
            parts.append(text(job_at(c[key]) + 4, y + bar - 2, f"{c[key]:.2f} {what}"))
            y += bar + 2
        y += gap
    for mark, caption in ((1.0, "1.0"), (JOB_TARGET, "1.3")):
        parts.append(f'<line x1="{job_at(mark):.1f}" y1="{top - 4}" x2="{job_at(mark):.1f}" '
                     f'y2="{y}" stroke="#c03030" stroke-dasharray="4,3"/>')
        parts.append(text(job_at(mark) + 4, top - 6, caption, extra='fill="#c03030"'))
    y += 16
    parts.append(rect(label_width, y - 10, 12, 10, BRIDGE))
    parts.append(text(label_width + 16, y, "ti-host / Node 20"))
    parts.append(rect(label_width + 150, y - 10, 12, 10, FLOOR))
    parts.append(text(label_width + 166, y, "ti-host / its floor"))
    return y


def svg(figures):
    label_width, plot_width, bar, gap = 390, 420, 12, 8
    width = label_width + plot_width + 200
    parts = []
    y = 30
    if not warm_pairs(figures) and not start_up(figures):
        y = host_panel(figures, parts, y, label_width, plot_width, bar, gap)
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{y + 20}" '
                f'viewBox="0 0 {width} {y + 20}">\n<rect width="100%" height="100%" fill="white"/>\n'
                + "\n".join(parts) + "\n</svg>\n")
    parts.append(text(10, y, "Warm calls: bridge / floor (median of the per-round ratios)",
                      extra='font-weight="bold"'))
    y += 14
    pairs = warm_pairs(figures)
    low, high = 0.9, max([1.2] + [c["ratio"] + 0.02 for _, c in pairs])
    scale = plot_width / (high - low)

    def at(ratio):
        return label_width + (min(max(ratio, low), high) - low) * scale

    top = y
    for name, c in pairs:
        rows = [(c["ratio"], BRIDGE, f"{c['ratio']:.2f}")]
        if "ratio_beyond_step" in c:
            rows.append((c["ratio_beyond_step"], STEP,
                         f"{c['ratio_beyond_step']:.2f} beyond the required step "
                         f"({c['step_alone_ns']:.1f} ns)"))
        parts.append(text(label_width - 8, y + bar - 2, name, "end"))
        for ratio, colour, caption in rows:
            parts.append(rect(at(low), y, at(ratio) - at(low), bar, colour))
            parts.append(text(at(ratio) + 4, y + bar - 2, caption))
            y += bar + 2
        y += gap
    for tick in [t / 100 for t in range(int(low * 100), int(high * 100) + 1, 5)]:
        parts.append(f'<line x1="{at(tick):.1f}" y1="{top - 4}" x2="{at(tick):.1f}" '
                     f'y2="{y}" stroke="#dddddd"/>')
        parts.append(text(at(tick), y + 14, f"{tick:.2f}", "middle"))
    parts.append(f'<line x1="{at(WARM_TARGET):.1f}" y1="{top - 4}" x2="{at(WARM_TARGET):.1f}" '
                 f'y2="{y}" stroke="#c03030" stroke-dasharray="4,3"/>')
    parts.append(text(at(WARM_TARGET) + 4, top - 6, "1.10", extra='fill="#c03030"'))
    y += 30
    parts.append(rect(label_width, y - 10, 12, 10, BRIDGE))
    parts.append(text(label_width + 16, y, "bridge / floor"))
    parts.append(rect(label_width + 130, y - 10, 12, 10, STEP))
    parts.append(text(label_width + 146, y, "bridge / (floor + the step the behaviour requires)"))

    y += 40
    everything = start_up(figures)
    host = ", ".join(f"{name.replace(' (host)', '')} {number(c['bridge_us'] / 1000)} ms"
                     for name, c in everything if name.endswith("(host)"))
    parts.append(text(10, y, "Start-up stages (µs, medians over the samples)",
                      extra='font-weight="bold"'))
    if host:
        y += 16
        parts.append(text(10, y, "before them, the host's: " + host))
    y += 14
    stages = [(name, c) for name, c in everything
              if not name.startswith("library load to") and not name.endswith("(host)")]
    longest = max([c.get("bridge_us", 0) for _, c in stages] +
                  [c.get("floor_us", 0) for _, c in stages] + [1])
    us_scale = plot_width / longest
    for name, c in stages:
        parts.append(text(label_width - 8, y + bar - 2, name, "end"))
        parts.append(rect(label_width, y, c["bridge_us"] * us_scale, bar, BRIDGE))
        caption = number(c["bridge_us"], 0)
        if "ratio" in c:
            caption += f"  ({c['ratio']:.2f} of the floor)"
        parts.append(text(label_width + c["bridge_us"] * us_scale + 4, y + bar - 2, caption))
        y += bar + 2
        if "floor_us" in c:
            parts.append(rect(label_width, y, c["floor_us"] * us_scale, bar, FLOOR))
            parts.append(text(label_width + c["floor_us"] * us_scale + 4, y + bar - 2,
                              number(c["floor_us"], 0)))
            y += bar + 2
        y += gap
    y += 16
    parts.append(rect(label_width, y - 10, 12, 10, BRIDGE))
    parts.append(text(label_width + 16, y, "the module (the JVM's, where there is no floor)"))
    parts.append(rect(label_width + 300, y - 10, 12, 10, FLOOR))
    parts.append(text(label_width + 316, y, "floor"))
    if host_jobs(figures):
        y = host_panel(figures, parts, y + 50, label_width, plot_width, bar, gap)
    height = y + 20
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n<rect width="100%" height="100%" fill="white"/>\n'
            + "\n".join(parts) + "\n</svg>\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("reports", nargs="+", help="ti-bench and ti-host-bench JSON reports")
    parser.add_argument("-o", "--output", help="the SVG to write (default: stdout)")
    parser.add_argument("--markdown", action="store_true", help="print tables instead")
    args = parser.parse_args()
    figures = load(args.reports)
    if not warm_pairs(figures) and not start_up(figures) and not host_jobs(figures):
        sys.exit("chart.py: no ti-bench or ti-host-bench figures in " + ", ".join(args.reports))
    if args.markdown:
        markdown(figures, sys.stdout)
        return
    image = svg(figures)
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(image)
    else:
        sys.stdout.write(image)


if __name__ == "__main__":
    main()
