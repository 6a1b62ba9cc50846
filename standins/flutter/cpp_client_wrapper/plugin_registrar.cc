/*
 * Holds the registrar handle and a binary messenger object built over the messenger that the
 * registrar reports for its engine.
 */
#include <flutter/plugin_registrar.h>

#include "binary_messenger_impl.h"

namespace flutter {

PluginRegistrar::PluginRegistrar(FlutterDesktopPluginRegistrarRef registrar)
    : registrar_(registrar),
      messenger_(std::make_unique<BinaryMessengerImpl>(
          FlutterDesktopPluginRegistrarGetMessenger(registrar))) {}

PluginRegistrar::~PluginRegistrar() = default;

}  // namespace flutter
