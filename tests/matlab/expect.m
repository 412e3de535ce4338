function expect(condition, varargin)
  if ~condition
    error('toolbox_test:failed', varargin{:});
  end
end
