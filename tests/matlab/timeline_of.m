function rows = timeline_of(sim)
  % [task start end scans status channels], one row per generation.
  rows = dlmread(sim.timeline, ',', 1, 0);
end
