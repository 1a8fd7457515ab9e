#pragma once

#include <Lumetra/Effects/EffectSettings.h>

#include <string>

// Some effects are built from others and hold their parameters. Those are stored in the form that their own settings
// class `X` gives them. Loading starts from `current`, which is what a missing key leaves in place.

namespace Dravik::Lumetra {

/// Writes a child node that holds a whole effect, with a default implementation name and default helper settings.
template <class X>
void SaveAsChild(const Tavrin::WriterPtr& writer, const std::string& key, const typename X::Parameters& parameters)
{
    writer->Set(key, *X::Create(parameters));
}

template <class X>
typename X::Parameters LoadFromChild(const Tavrin::ReaderPtr& reader, const std::string& key,
                                     const typename X::Parameters& current)
{
    const auto settings = X::Create(current);
    reader->Get(key, *settings);
    return settings->GetTypedSettings();
}

/// Writes the parameter keys alone, into the holder's node, whose implementation name and helper settings stay its own.
template <class X>
void SaveInline(const Tavrin::WriterPtr& writer, const typename X::Parameters& parameters)
{
    const Ptr<const EffectSettings> settings = X::Create(parameters);
    settings->SaveParameters(writer);
}

template <class X>
typename X::Parameters LoadInline(const Tavrin::ReaderPtr& reader, const typename X::Parameters& current)
{
    const auto settings = X::Create(current);
    static_cast<EffectSettings&>(*settings).LoadParameters(reader);
    return settings->GetTypedSettings();
}

} // namespace Dravik::Lumetra
