"""A stream: a sine on ao0 whose frequency rises from 100 Hz to 1 kHz over
two seconds, computed a block of 0.1 s at a time while it plays."""
import numpy as np
import aoquad

rate, block_scans, blocks = 100_000, 10_000, 20
phase = 0.0                                    # carried from block to block: no jump

with aoquad.Outputs() as outputs:
    with outputs.stream(rate) as stream:       # the generation starts once its buffer is full
        for k in range(blocks):
            step = 2 * np.pi * (100 + 900 * k / (blocks - 1)) / rate
            block = np.zeros((4, block_scans))
            block[0] = 0.5 * np.sin(phase + step * np.arange(block_scans))
            phase = (phase + step * block_scans) % (2 * np.pi)
            stream.write(block)                # blocks while the buffer is full; Ctrl+C aborts
    # Leaving the block waited until every written scan had played.
    print(f"streamed {stream.written} scans, status {stream.status}")
