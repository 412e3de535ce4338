function [x, rate] = read_capture(file)
  % The simulated chassis's capture: an n-by-k matrix of the samples as
  % written (64-bit IEEE float WAV, k channels), and its rate.
  fid = fopen(file, 'r', 'ieee-le');
  assert(fid >= 0, ['cannot open ' file]);
  closer = onCleanup(@() fclose(fid));
  head = fread(fid, 12, 'uint8=>char').';
  assert(strcmp(head([1:4 9:12]), 'RIFFWAVE'), 'not a WAV file');
  x = [];
  rate = NaN;
  while true
    id = fread(fid, 4, 'uint8=>char').';
    if numel(id) < 4
      break;
    end
    bytes = fread(fid, 1, 'uint32');
    if strcmp(id, 'fmt ')
      fmt = fread(fid, bytes, 'uint8');
      channels = fmt(3) + 256 * fmt(4);
      rate = typecast(uint8(fmt(5:8)), 'uint32');
      bits = fmt(15) + 256 * fmt(16);
      assert(bits == 64, 'not 64-bit samples');
    elseif strcmp(id, 'data')
      x = fread(fid, [channels, bytes / (8 * channels)], 'double=>double').';
    else
      fseek(fid, bytes + mod(bytes, 2), 'cof');
    end
  end
  rate = double(rate);
end
