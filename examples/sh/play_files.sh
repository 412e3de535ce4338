# Three stimuli of four channels, made by sox, played back to back in one
# generation with 0.5 s of 0 V between them; where and when each began
# goes to onsets.csv.
for hz in 300 600 900; do
  sox -V1 -n -r 20000 -c 4 -b 32 -e floating-point tone$hz.wav synth 0.25 sine $hz
done
aoquad-run play --volts -1,1 --gap 0.5 --onsets onsets.csv tone300.wav tone600.wav tone900.wav
cat onsets.csv
