// The sequential text-file layer (channels) is built here.
