"""A picture of what was played: the four outputs of a capture against time,
one panel each, with the dead time between generations shaded.

Long captures are drawn from the minimum and maximum of the samples behind
each pixel column, read from the memory-mapped file, so that a capture of
millions of scans draws as fast as a short one. Needs matplotlib; no
display is used.
"""

from __future__ import annotations

import math
import os
from dataclasses import dataclass
from typing import List, Optional

import numpy as np

from .errors import DAQMX_STATUS_RAN_DRY
from .timeline import Generation, generations_in, read_timeline
from .wavfile import Wav, _scale_of, read_wav

WIDTH_INCHES, PANEL_INCHES, DPI = 12.0, 2.0, 100
LEFT, RIGHT = 0.08, 0.98
# Above this many samples per pixel column a segment is drawn as its
# per-column minimum and maximum instead of sample by sample.
SAMPLES_PER_COLUMN = 4
# Segments this short get a dot at each sample, so that they can be counted.
MARKED_SAMPLES = 100
# Gaps that get their own label; more would crowd the picture.
LABELLED_GAPS = 12
# A gap is shaded at least this wide, so that a few milliseconds still show
# on a minute's axis; its label gives the true length.
GAP_PIXELS = 3


# The driver's status for a non-regenerating generation whose buffer ran dry.
RAN_DRY = DAQMX_STATUS_RAN_DRY

@dataclass(frozen=True)
class Segment:
    """Scans [first, first + scans) of the capture, drawn from time t0."""

    first: int
    scans: int
    t0: float
    status: int = 0


def _layout(frames: int, rate: float, generations: Optional[List[Generation]]):
    """Places each generation on the time axis with the dead time before the
    next one inserted; returns the segments and the gaps (start, length)."""
    if not generations:
        return [Segment(0, frames, 0.0)], []
    segments, gaps = [], []
    t, first = 0.0, 0
    for i, g in enumerate(generations):
        segments.append(Segment(first, g.scans, t, g.status))
        t += g.scans / rate
        first += g.scans
        if i + 1 < len(generations):
            dead = max(0.0, generations[i + 1].start - g.end)
            gaps.append((t, dead))
            t += dead
    return segments, gaps


def _envelope(samples: np.ndarray, columns: int):
    """Per-column minimum and maximum of (n, channels) samples, with each
    column's first and last scan index."""
    edges = np.unique(np.linspace(0, samples.shape[0], columns + 1).astype(np.int64))
    lows = np.minimum.reduceat(samples, edges[:-1], axis=0)
    highs = np.maximum.reduceat(samples, edges[:-1], axis=0)
    return edges, lows, highs


def _draw_segment(axes, wav: Wav, segment: Segment, columns: int, colors):
    """Draws one segment on every panel; returns each channel's (min, max)."""
    rate, (scale, zero) = wav.rate, _scale_of(wav.counts.dtype)
    # The file's own numbers: the envelope of a long capture is taken on
    # them, before the few values drawn are turned into volts.
    samples = wav.counts[segment.first:segment.first + segment.scans]
    if segment.scans == 0:
        return None
    if segment.scans <= SAMPLES_PER_COLUMN * columns:
        # Few samples: each held until the next, as the outputs do.
        values = (np.asarray(samples, dtype=np.float64) - zero) * scale
        times = segment.t0 + np.arange(segment.scans + 1) / rate
        for c, ax in enumerate(axes):
            ax.step(times, np.append(values[:, c], values[-1, c]), where="post",
                    color=colors[c], linewidth=1.0)
            if segment.scans <= MARKED_SAMPLES:
                ax.plot(times[:-1], values[:, c], "o", color=colors[c], markersize=3)
        return values.min(axis=0), values.max(axis=0)
    edges, lows, highs = _envelope(samples, columns)
    lows = (lows.astype(np.float64) - zero) * scale
    highs = (highs.astype(np.float64) - zero) * scale
    times = segment.t0 + edges / rate
    for c, ax in enumerate(axes):
        low = np.append(lows[:, c], lows[-1, c])
        high = np.append(highs[:, c], highs[-1, c])
        ax.fill_between(times, low, high, step="post", color=colors[c], linewidth=0.8)
    return lows.min(axis=0), highs.max(axis=0)


def _limits(low: float, high: float):
    if not (math.isfinite(low) and math.isfinite(high)):
        return -1.0, 1.0
    if high - low < 1e-9:
        return low - 0.5, high + 0.5
    pad = 0.08 * (high - low)
    return low - pad, high + pad


def _title(wav: Wav, generations, gaps) -> str:
    name = os.path.basename(wav.path)
    if wav.frames == 0:
        return f"{name}: no scans captured"
    title = (f"{name}: {wav.frames:,} scans at {wav.rate:,} scans/s "
             f"({wav.frames / wav.rate:.6g} s)")
    if generations:
        title += f", {len(generations)} generation{'s' if len(generations) != 1 else ''}"
        if len(generations) == 1:
            title += ", no dead time"
        if gaps:
            dead = [length for _, length in gaps]
            title += (f", dead time {sum(dead) * 1e3:.3g} ms in all "
                      f"(longest {max(dead) * 1e3:.3g} ms)")
        # A stream ends by running dry after its last scan, which the
        # driver reports as an underflow: the timeline cannot tell the two
        # apart, so the title names both rather than calling it a failure.
        dry = [g for g in generations if g.status == RAN_DRY]
        failed = [g for g in generations if g.status < 0 and g.status != RAN_DRY]
        if dry:
            title += f", {len(dry)} ran dry (status {RAN_DRY}: a stream's end, or an underflow)"
        if failed:
            title += f", {len(failed)} failed (status {failed[0].status})"
    return title


def picture_format(output: str | os.PathLike, canvas) -> str:
    """The format named by the picture's extension; ValueError for one that
    matplotlib cannot write."""
    extension = os.path.splitext(os.fspath(output))[1].lstrip(".").lower()
    formats = canvas.get_supported_filetypes()
    if extension not in formats:
        raise ValueError(f"{os.fspath(output)}: matplotlib cannot write "
                         f"{'.' + extension if extension else 'a file without an extension'}; "
                         "name the picture " + ", ".join("." + f for f in sorted(formats)))
    return extension


def render(capture: str | os.PathLike, output: str | os.PathLike,
           timeline: str | os.PathLike | None = None) -> None:
    """Draws the capture `capture` (a WAV file) into the picture `output`,
    in the format its extension names (.png, .svg, .pdf, .jpg, ...).

    With `timeline` (the simulated chassis's timeline CSV), each generation's
    boundaries are marked and the dead time between generations is inserted
    into the time axis and shaded. Raises ValueError for an extension that
    matplotlib cannot write (before anything is read), a file that is not a
    capture or a timeline that does not match it, OSError for a file that
    cannot be read or written."""
    from matplotlib.backends.backend_agg import FigureCanvasAgg
    from matplotlib.figure import Figure

    kind = picture_format(output, FigureCanvasAgg(Figure()))
    wav = read_wav(capture)
    if wav.rate <= 0:
        raise ValueError(f"{wav.path}: its rate is 0")
    generations = None
    if timeline is not None:
        generations = generations_in(read_timeline(timeline), wav.path, wav.frames)
    segments, gaps = _layout(wav.frames, wav.rate, generations)
    end = max((s.t0 + s.scans / wav.rate for s in segments), default=0.0)
    if end <= 0:
        end = 1.0 / wav.rate

    channels = wav.channels
    figure = Figure(figsize=(WIDTH_INCHES, 1.0 + PANEL_INCHES * channels), dpi=DPI)
    FigureCanvasAgg(figure)
    axes = figure.subplots(channels, 1, sharex=True, squeeze=False)[:, 0]
    figure.subplots_adjust(left=LEFT, right=RIGHT, top=1 - 0.55 / figure.get_figheight(),
                           bottom=0.45 / figure.get_figheight(), hspace=0.12)
    pixels = (RIGHT - LEFT) * WIDTH_INCHES * DPI
    colors = [f"C{c}" for c in range(channels)]

    low = np.full(channels, np.inf)
    high = np.full(channels, -np.inf)
    for segment in segments:
        columns = max(1, math.ceil(segment.scans / wav.rate / end * pixels))
        found = _draw_segment(axes, wav, segment, columns, colors)
        if found is not None:
            low = np.minimum(low, found[0])
            high = np.maximum(high, found[1])

    boundaries = sorted({s.t0 for s in segments} | {s.t0 + s.scans / wav.rate for s in segments})
    for c, ax in enumerate(axes):
        for start, length in gaps:
            widen = max(0.0, GAP_PIXELS * end / pixels - length) / 2
            ax.axvspan(start - widen, start + length + widen, color="tab:gray", alpha=0.3,
                       linewidth=0)
        if generations:
            for t in boundaries:
                ax.axvline(t, color="0.35", linestyle=":", linewidth=0.9)
        ax.set_ylim(*_limits(low[c], high[c]))
        ax.set_ylabel(f"ao{c} (V)")
        ax.grid(True, color="0.9", linewidth=0.6)
        ax.set_axisbelow(True)
    top = axes[0]
    if gaps and len(gaps) <= LABELLED_GAPS:
        for start, length in gaps:
            top.annotate(f"{length * 1e3:.3g} ms", (start + length / 2, 1.0),
                         xycoords=("data", "axes fraction"), ha="center", va="bottom",
                         fontsize=8, color="0.25")
    axes[-1].set_xlim(0, end)
    axes[-1].set_xlabel("time (s)" + ("; shaded: dead time between generations (no sample clock)"
                                      if gaps else ""))
    figure.suptitle(_title(wav, generations, gaps), fontsize=10)
    figure.savefig(os.fspath(output), format=kind)
