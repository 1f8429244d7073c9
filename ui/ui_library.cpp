// The program's windows and custom controls.
