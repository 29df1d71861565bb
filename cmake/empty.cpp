// libtavor.so is made of its module archives; this file only gives the target a source.
