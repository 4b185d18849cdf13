# Libraries the network code links; pieces of work add theirs here.
