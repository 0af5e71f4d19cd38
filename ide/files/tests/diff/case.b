x = 1
DEBUG "hello"
