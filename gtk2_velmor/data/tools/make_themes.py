#!/usr/bin/env python3
"""Writes the shipped colour themes (themes/*-praxel.colors) from the list of
colour names the program asks for (theme_names.txt), the modifier names
(theme_modifiers.txt) and two palettes. Run it by hand after changing either
list; its output is kept in the source tree.

Every name becomes an alias of a palette colour chosen by the words in the
name, except the meter colour series and the names that carry their own alpha,
which are palette colours of their own."""

import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))

# the palette colours: name, value in the dark theme, value in the light theme
PALETTE = [
    ('theme:bg', 0x2b2b2fff, 0xd8d8dcff),
    ('theme:bg1', 0x35353aff, 0xe4e4e8ff),
    ('theme:bg darker', 0x202023ff, 0xc4c4caff),
    ('theme:contrasting clock', 0x8fd0ffff, 0x1060a0ff),
    ('theme:contrasting', 0xffa040ff, 0xc05a00ff),
    ('neutral:backgroundest', 0x141416ff, 0xf8f8faff),
    ('neutral:background', 0x232326ff, 0xececf0ff),
    ('neutral:background2', 0x3a3a40ff, 0xd0d0d6ff),
    ('neutral:midground', 0x6a6a72ff, 0x9898a0ff),
    ('neutral:foreground2', 0xb0b0b8ff, 0x404048ff),
    ('neutral:foreground', 0xd8d8dcff, 0x202024ff),
    ('neutral:foregroundest', 0xf4f4f6ff, 0x000000ff),
    ('alert:red', 0xe0403cff, 0xc81e1eff),
    ('alert:ruddy', 0xc85a3cff, 0xb04a2cff),
    ('alert:orange', 0xf08c28ff, 0xd87010ff),
    ('alert:yellow', 0xe8d048ff, 0xc8a800ff),
    ('alert:green', 0x58c858ff, 0x2c9c2cff),
    ('alert:blue', 0x4c8ce8ff, 0x2c64c8ff),
    ('alert:violet', 0xa070e0ff, 0x7c48c0ff),
    ('widget:bg', 0x404048ff, 0xc0c0c8ff),
    ('widget:red', 0xb83030ff, 0xd04040ff),
    ('widget:green', 0x3c9c48ff, 0x40a850ff),
    ('widget:blue', 0x3c6cb8ff, 0x4078d0ff),
    ('widget:orange', 0xd07828ff, 0xe08838ff),
    ('widget:yellow', 0xc8b040ff, 0xd8c050ff),
    ('region:base', 0x6f7f8fff, 0xa8b8c8ff),
    ('region:selected', 0x9fafc8ff, 0x7890b0ff),
    ('region:waveform', 0xc8d0dcff, 0x283040ff),
    ('track:audio', 0x4a5a6aff, 0xb0bccaff),
    ('track:midi', 0x5a4a6aff, 0xbcb0caff),
    ('track:bus', 0x4a6a5aff, 0xb0cabcff),
    ('marker:location', 0xd0a040ff, 0xb08020ff),
    ('marker:range', 0x60a0d0ff, 0x3080b0ff),
    ('marker:tempo', 0xc070c0ff, 0xa050a0ff),
    ('transparent', 0x00000000, 0x00000000),
]

THEMES = [('dark', 'Dark'), ('light', 'Light')]

PALETTES = {
    theme: dict([('theme-name', title)] + [(row[0], row[1 + i]) for row in PALETTE])
    for i, (theme, title) in enumerate(THEMES)
}

# the panels of the console strip sections: a tinted fill by strip kind,
# light line art (legends, scale marks) and a mid-grey border
SECTION_FILLS = [('midi', 'track:midi'), ('bus', 'track:bus'), ('praxel', 'track:bus'), ('track', 'track:audio')]
SECTION_ELEMENTS = {'lineart': 'neutral:foreground', 'border': 'neutral:midground'}


def section_alias(name):
    m = re.match(r'praxel strip (.*) section: (fill|lineart|border)$', name)
    if not m:
        return None
    if m.group(2) != 'fill':
        return SECTION_ELEMENTS[m.group(2)]
    for word, target in SECTION_FILLS:
        if word in m.group(1):
            return target
    return 'neutral:background2'


# word rules: the first rule whose pattern occurs in the name picks the palette colour
RULES = [
    (r': line$', 'neutral:foregroundest'),
    (r'(button|toggle|switcher): fill$', 'widget:bg'),
    (r'mute button: led active', 'alert:yellow'),
    (r'solo button: led active', 'alert:green'),
    (r'spill button: led active', 'alert:orange'),
    (r': led active$', 'alert:green'),
    (r'\btext\b|label|peaklabel', 'neutral:foreground'),
    (r'mute', 'alert:yellow'),
    (r'solo', 'alert:green'),
    (r'rec|recording|record', 'alert:red'),
    (r'clip|missing|alert|feedback', 'alert:ruddy'),
    (r'play ?head|edit point', 'alert:red'),
    (r'selected|selection|highlight', 'region:selected'),
    (r'waveform|wave\b|ghost track wave', 'region:waveform'),
    (r'region', 'region:base'),
    (r'midi track|midi bus|midi', 'track:midi'),
    (r'audio bus|bus', 'track:bus'),
    (r'audio track|track', 'track:audio'),
    (r'tempo|meter marker|meter group', 'marker:tempo'),
    (r'range|loop|punch|arrangement', 'marker:range'),
    (r'marker|location|mark\b|sync', 'marker:location'),
    (r'knob|fader|toggle|button|switch|spill', 'widget:bg'),
    (r'automation|gain line|control point|line', 'alert:blue'),
    (r'crossfade|fade', 'alert:violet'),
    (r'grid|ruler|separator|border|frame', 'neutral:midground'),
    (r'piano (key|roll) white|piano key highlight', 'neutral:foregroundest'),
    (r'piano', 'neutral:backgroundest'),
    (r'bg|base|background|fill', 'theme:bg1'),
    (r'', 'neutral:foreground2'),
]

GTK_ALIASES = {
    'gtk_background': 'theme:bg', 'gtk_foreground': 'neutral:foreground', 'gtk_bases': 'neutral:background2',
    'gtk_texts': 'neutral:foreground', 'gtk_darkest': 'neutral:backgroundest',
    'gtk_audio_track': 'track:audio', 'gtk_midi_track': 'track:midi', 'gtk_audio_bus': 'track:bus',
    'gtk_control_master': 'alert:violet', 'gtk_selected': 'region:selected', 'gtk_contrasting': 'theme:contrasting',
}

METER_DARK = [0x00aa00ff, 0x00ff00ff, 0x00ff00ff, 0xffff00ff, 0xffff00ff, 0xff8800ff, 0xff8800ff, 0xff0000ff, 0xff0000ff, 0xff0000ff]


# the transport's loop and punch ranges lie over the whole height of the rows:
# the loop in the range colour, faded by its modifier, the punch in a faint red
# of its own; the arrangement sections are red tints under their markers, which
# show the same red whole (a marker takes its colour with the modifier of the
# same name); the time-signature bar is a bar like the others
OWN_ALIASES = {'transport loop rect': 'marker:range', 'meter bar': 'theme:bg1'}
OWN_COLORS = {'transport punch rect': ('alert:red', 0x30), 'arrangement rect': ('alert:red', 0x50), 'arrangement rect alt': ('alert:red', 0x50)}
OWN_MODIFIERS = {'loop rectangle': '= alpha:0.15', 'arrangement rect': '= alpha:1', 'arrangement rect alt': '= alpha:1'}

# the note rows of a MIDI lane lie faintly over the lane's own colour
PIANO_ROLL_MODIFIERS = {'piano roll black': '= alpha:0.35', 'piano roll offkey': '= alpha:0.6', 'piano roll white': '= alpha:0.08'}


def modifier_for(name):
    if name in OWN_MODIFIERS:
        return OWN_MODIFIERS[name]
    if name in PIANO_ROLL_MODIFIERS:
        return PIANO_ROLL_MODIFIERS[name]
    if name.endswith('alpha') or 'alpha' in name:
        return '= alpha:0.3'
    if 'dragging' in name or 'transparent' in name or 'covered' in name:
        return '= alpha:0.5'
    if 'inactive' in name:
        return '= saturation:0.2'
    if 'grid line' in name:
        return '= alpha:0.4' if 'major' not in name else '= alpha:0.6'
    if 'fill' in name or 'base' in name or 'rect' in name:
        return '= alpha:0.7'
    return '* value:0.85'


def main():
    names = [l.strip() for l in open(os.path.join(here, 'theme_names.txt')) if l.strip()]
    mods = [l.strip() for l in open(os.path.join(here, 'theme_modifiers.txt')) if l.strip()]
    for theme, pal in PALETTES.items():
        colors = {k: v for k, v in pal.items() if k != 'theme-name'}
        aliases = dict(GTK_ALIASES)
        for n in names:
            if n in colors:
                continue
            m = re.match(r'(midi )?meter color(\d)$', n)
            if m:
                colors[n] = METER_DARK[int(m.group(2))]
                continue
            if n == 'meter color BBC':
                colors[n] = 0xd8d820ff
                continue
            if n in OWN_ALIASES:
                aliases[n] = OWN_ALIASES[n]
                continue
            if n in OWN_COLORS:
                base, alpha = OWN_COLORS[n]
                colors[n] = (pal[base] & 0xffffff00) | alpha
                continue
            section = section_alias(n)
            if section:
                aliases[n] = section
                continue
            if n.endswith('alpha'):
                colors[n] = (pal['neutral:foreground'] & 0xffffff00) | 0x40
                continue
            for pat, target in RULES:
                if re.search(pat, n):
                    aliases[n] = target
                    break
        out = ['<?xml version="1.0" encoding="UTF-8"?>', '<Velmor theme-name="%s">' % pal['theme-name'], '  <Colors>']
        for k in sorted(colors):
            out.append('    <Color name="%s" value="%08x"/>' % (k, colors[k]))
        out += ['  </Colors>', '  <ColorAliases>']
        for k in sorted(aliases):
            out.append('    <ColorAlias name="%s" alias="%s"/>' % (k, aliases[k]))
        out += ['  </ColorAliases>', '  <Modifiers>']
        for k in sorted(mods):
            out.append('    <Modifier name="%s" modifier="%s"/>' % (k, modifier_for(k)))
        out += ['  </Modifiers>', '</Velmor>', '']
        with open(os.path.join(here, '..', 'themes', '%s-praxel.colors' % theme), 'w') as f:
            f.write('\n'.join(out))


if __name__ == '__main__':
    sys.exit(main())
