// The DirectUI toolkit lives here.
