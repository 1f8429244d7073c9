// The equalizer manager lives here.
