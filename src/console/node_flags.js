// Put ahead of the Node.js build's code (--pre-js). A run is over in a
// fraction of a second, before V8's optimizing tier would pay for itself:
// recompiling the hot functions with it costs a run more time and memory
// than it saves. Set before the module is compiled, which is when V8 reads it.
require('v8').setFlagsFromString('--liftoff-only');
