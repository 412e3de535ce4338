% aoquad.devices() in Octave on layouts of the simulated chassis, and the
% error of an open whose device the driver does not know.
1;

function test_devices_are_a_struct_array_of_name_product_and_channels()
  fresh_sim(0);
  assert(daqmxsim_mex('devices', 'cDAQ1=cDAQ-9178;cDAQ1Mod1=NI 9264;cDAQ1Mod3=NI 9263') == 0);
  d = aoquad.devices();
  expect(isstruct(d) && isequal(size(d), [3 1]), 'size %s', mat2str(size(d)));
  expect(isequal(fieldnames(d), {'name'; 'product'; 'channels'}), 'the fields');
  expect(isequal({d.name}, {'cDAQ1', 'cDAQ1Mod1', 'cDAQ1Mod3'}), 'the names');
  expect(isequal({d.product}, {'cDAQ-9178', 'NI 9264', 'NI 9263'}), 'the products');
  expect(iscell(d(1).channels) && isequal(size(d(1).channels), [1 0]), 'a chassis has outputs');
  expect(isequal(d(2).channels, arrayfun(@(c) sprintf('cDAQ1Mod1/ao%d', c), 0:15, ...
                                         'UniformOutput', false)), 'the 9264''s outputs');
  expect(isequal(d(3).channels, {'cDAQ1Mod3/ao0', 'cDAQ1Mod3/ao1', 'cDAQ1Mod3/ao2', ...
                                 'cDAQ1Mod3/ao3'}), 'the 9263''s outputs');
  assert(daqmxsim_mex('devices', 'lab=cDAQ-9185') == 0);
  d = aoquad.devices();
  expect(numel(d) == 1 && strcmp(d.name, 'lab') && isempty(d.channels), 'one chassis alone');
  assert(daqmxsim_mex('devices', '') == 0);
end

function test_an_unknown_device_names_those_that_exist()
  fresh_sim(0);
  assert(daqmxsim_mex('devices', 'cDAQ1=cDAQ-9178;cDAQ1Mod3=NI 9263') == 0);
  e = expect_error(@() aoquad.Outputs('cDAQ9'), 'aoquad:DaqError', -200220);
  lines = strsplit(e.message, sprintf('\n'));
  expect(strcmp(lines{end}, ['Devices the driver knows: cDAQ1 (cDAQ-9178, no analog ' ...
                             'outputs), cDAQ1Mod3 (NI 9263, analog outputs ao0 to ao3)']), ...
         'the message: %s', e.message);
  assert(daqmxsim_mex('devices', '') == 0);
end

function test_the_drivers_failure_is_raised()
  fresh_sim(0);
  assert(daqmxsim_mex('fail', 'DAQmxGetSystemInfoAttribute=-50405') == 0);
  expect_error(@() aoquad.devices(), 'aoquad:DaqError', -50405);
end

run_tests({@test_devices_are_a_struct_array_of_name_product_and_channels, ...
           @test_an_unknown_device_names_those_that_exist, @test_the_drivers_failure_is_raised});
