function sim = fresh_sim(scale)
  % The simulator reset, at time scale `scale`, capturing into new files.
  base = tempname(getenv('AOQUAD_TEST_DIR'), 'run-');
  sim.capture = [base '.wav'];
  sim.timeline = [base '.csv'];
  assert(daqmxsim_mex('reset') == 0);
  assert(daqmxsim_mex('scale', scale) == 0);
  assert(daqmxsim_mex('capture', sim.capture) == 0);
  assert(daqmxsim_mex('timeline', sim.timeline) == 0);
end
