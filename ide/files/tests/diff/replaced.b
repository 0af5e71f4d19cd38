first
other
last
