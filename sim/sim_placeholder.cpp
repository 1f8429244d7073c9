// The virtual processor lives here.
