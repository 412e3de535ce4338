function x = signal_of(n)
  % n scans of four distinct channels, n-by-4.
  k = (0:n-1)';
  x = [sin(2*pi*k/97), 0.5*cos(2*pi*k/31), k/n - 0.5, 0.25*(mod(k, 7) == 0)];
end
