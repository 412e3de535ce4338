% A trial as one schedule: a tone, a pause, a second tone three times and
% a third, back to back in one generation. Where each began is written to
% onsets.csv beside the onsets planned (each the sum of the scans before
% it), and the two are compared.
rate = 100000;
t = (0:19999)' / rate;                      % 0.2 s
tone = @(hz) repmat(0.5 * sin(2 * pi * hz * t), 1, 4);   % on ao0 to ao3
o = aoquad.Outputs([], [-1 1]);
s = o.schedule(rate);
trial = {s.add(tone(440)), s.add(zeros(1, 4), "Repeats", 30000), ...   % 0.3 s of 0 V
         s.add(tone(660), "Repeats", 3), s.add(tone(880))};
s.finish();                                 % starts it and waits until all has played
names = {'tone A', 'pause', 'tone B x 3', 'tone C'};
planned = cumsum([0, cellfun(@(seg) seg.Scans * seg.Repeats, trial(1:end-1))]);
onsets = cellfun(@(seg) seg.OnsetScan, trial);
f = fopen('onsets.csv', 'w');
fprintf(f, 'segment,onset_scan,onset_seconds,planned_scan\n');
for k = 1:numel(trial)
  % seg.Onset: seconds on aoquad.clock(), NaN where not in real time.
  fprintf(f, '%s,%d,%.9f,%d\n', names{k}, onsets(k), trial{k}.Onset, planned(k));
  fprintf('%-10s at scan %6d, planned %6d\n', names{k}, onsets(k), planned(k));
end
fclose(f);
if isequal(onsets, planned)
  disp('as planned');
else
  disp('NOT as planned');
end
o.close();
