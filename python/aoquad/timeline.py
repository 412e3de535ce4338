"""The simulated chassis's timeline: one CSV row per sample-clock generation,
and which of its rows a capture file holds."""

from __future__ import annotations

import csv
import os
import re
from dataclasses import dataclass
from typing import List

from .wavfile import read_wav

HEADER = ["task", "start", "end", "scans", "status", "channels"]
# Timelines of earlier simulators lack the channel count: their tasks had
# the four outputs.
FIVE_COLUMN_HEADER = HEADER[:5]
FIVE_COLUMN_CHANNELS = 4


@dataclass(frozen=True)
class Generation:
    """One row: start and end on the simulator's clock in seconds, and the
    task's channel count."""

    task: int
    start: float
    end: float
    scans: int
    status: int
    channels: int = FIVE_COLUMN_CHANNELS


def read_timeline(path: str | os.PathLike) -> List[Generation]:
    """Reads a timeline file, of six columns or of the earlier five; raises
    ValueError naming the bad line."""
    path = os.fspath(path)
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    header = [cell.strip() for cell in rows[0]] if rows else []
    if header not in (HEADER, FIVE_COLUMN_HEADER):
        raise ValueError(f"{path}: not a timeline (its first line must be {','.join(HEADER)})")
    generations = []
    for line, row in enumerate(rows[1:], start=2):
        if not row:
            continue
        try:
            if len(row) != len(header):
                raise ValueError
            task, start, end, scans, status = row[:5]
            channels = int(row[5]) if len(row) > 5 else FIVE_COLUMN_CHANNELS
            generations.append(Generation(int(task), float(start), float(end), int(scans),
                                          int(status), channels))
        except ValueError:
            raise ValueError(f"{path}:{line}: not a timeline row: {','.join(row)}") from None
    return generations


def _earlier_scans(capture: str) -> int:
    """Scans held by the files before a numbered capture (cap-3.wav comes
    after cap.wav and cap-2.wav), which the timeline lists first."""
    stem, ext = os.path.splitext(capture)
    match = re.fullmatch(r"(.*)-(\d+)", stem)
    if not match:
        return 0
    base, number = match.group(1), int(match.group(2))
    names = [base + ext] + [f"{base}-{n}{ext}" for n in range(2, number)]
    if not all(os.path.exists(name) for name in names):
        return 0
    return sum(read_wav(name).frames for name in names)


def generations_in(timeline: List[Generation], capture: str, frames: int) -> List[Generation]:
    """The rows whose scans, added up in order, make up the capture's frames.

    A capture file holds the generations of one rate, so its rows follow on
    from those of the numbered files before it."""
    skip = _earlier_scans(capture)
    total = 0
    chosen = []
    for generation in timeline:
        if skip > 0:
            skip -= generation.scans
            if skip < 0:
                break
            continue
        if total == frames:
            break
        chosen.append(generation)
        total += generation.scans
        if total > frames:
            break
    if total != frames or skip != 0:
        raise ValueError(f"the timeline does not match {capture}: its rows hold {total} scans "
                         f"where the capture holds {frames}")
    return chosen
