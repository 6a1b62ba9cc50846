// The part of the stand-in client wrapper that the app and plugin libraries
// share and that reaches the embedding's C interface, in one translation
// unit under the file name the SDK publishes it as.
#include "binary_messenger_impl.cc"
