// calculate(fields[, callbacks]): the callbacks may be left out (a binding takes a fixed count
// of arguments).
Module['calculate'] = function (fields, callbacks) {
  return Module['calculateFields'](fields, callbacks === undefined ? {} : callbacks);
};
