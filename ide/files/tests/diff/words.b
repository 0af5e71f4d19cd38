x
foo bar