/* The engine's global options: CONFIG_VARIABLE (type, member, "key", default).
 * CONFIG_VARIABLE_SPECIAL (type, member, "key", default, mutator) for values
 * that are cleaned on every set. No include guard: included with the macros
 * defined. */

/* Audio/MIDI set-up */
CONFIG_VARIABLE (bool, try_autostart_engine, "try-autostart-engine", false)
CONFIG_VARIABLE (MonitorModel, monitoring_model, "monitoring-model", SoftwareMonitoring)
CONFIG_VARIABLE (AutoConnectOption, input_auto_connect, "input-auto-connect", AutoConnectPhysical)
CONFIG_VARIABLE (AutoConnectOption, output_auto_connect, "output-auto-connect", AutoConnectMaster)
CONFIG_VARIABLE (bool, auto_connect_standard_busses, "auto-connect-standard-busses", true)
CONFIG_VARIABLE (bool, restore_hardware_connections, "restore-hardware-connections", true)
CONFIG_VARIABLE (unsigned int, port_resampler_quality, "port-resampler-quality", 17)
/* how many threads process the routes: n (at most the cores), 0 every core, -n
 * every core but n (at least one) */
CONFIG_VARIABLE (int, processor_usage, "processor-usage", -1)
CONFIG_VARIABLE (int, io_thread_count, "io-thread-count", -2)
CONFIG_VARIABLE (int, io_thread_policy, "io-thread-policy", 0)
CONFIG_VARIABLE (DenormalModel, denormal_model, "denormal-model", DenormalFTZDAZ)
CONFIG_VARIABLE (bool, denormal_protection, "denormal-protection", false)
CONFIG_VARIABLE (float, audio_capture_buffer_seconds, "capture-buffer-seconds", 5.0f)
CONFIG_VARIABLE (float, audio_playback_buffer_seconds, "playback-buffer-seconds", 5.0f)
/* setting a preset other than the custom one sets both buffer sizes */
CONFIG_VARIABLE (BufferingPreset, buffering_preset, "buffering-preset", SmallSessionBuffering)
CONFIG_VARIABLE (float, midi_readahead, "midi-readahead", 1.0f)
CONFIG_VARIABLE (bool, stop_recording_on_xrun, "stop-recording-on-xrun", false)
CONFIG_VARIABLE (bool, create_xrun_marker, "create-xrun-marker", true)
CONFIG_VARIABLE (bool, recording_resets_xrun_count, "recording-resets-xrun-count", false)
CONFIG_VARIABLE (bool, strict_io, "strict-io", true)
CONFIG_VARIABLE (std::string, default_trigger_input_port, "default-trigger-input-port", "")

/* Undo and sessions */
/* the undo steps kept in memory (0: no limit) */
CONFIG_VARIABLE (int32_t, history_depth, "history-depth", 0)
CONFIG_VARIABLE (bool, save_history, "save-history", true)
/* the undo steps written with the session, when "save-history" is on */
CONFIG_VARIABLE (int32_t, save_history_depth, "save-history-depth", 20)
CONFIG_VARIABLE (bool, verify_remove_last_capture, "verify-remove-last-capture", true)
CONFIG_VARIABLE (bool, periodic_safety_backups, "periodic-safety-backups", true)
/* seconds between backups (at least 10, see Session::safety_backup_interval) */
CONFIG_VARIABLE (uint32_t, periodic_safety_backup_interval, "periodic-safety-backup-interval", 120)
CONFIG_VARIABLE (std::string, default_session_parent_dir, "default-session-parent-dir", "~")
CONFIG_VARIABLE (unsigned int, max_recent_sessions, "max-recent-sessions", 10)
CONFIG_VARIABLE (unsigned int, max_recent_templates, "max-recent-templates", 10)
CONFIG_VARIABLE (bool, implicit_selection_op_groups, "implicit-selection-op-groups", false)
CONFIG_VARIABLE (bool, oskerl_news_enable, "oskerl-news-enable", false)
CONFIG_VARIABLE (std::string, oskerl_news_url, "oskerl-news-url", "")
CONFIG_VARIABLE (std::string, demo_session_index_url, "demo-session-index-url", "")
CONFIG_VARIABLE (Temporal::TimeDomain, default_time_domain, "default-time-domain", Temporal::AudioTime)
CONFIG_VARIABLE (std::string, clip_library_dir, "clip-library-dir", "@default@")
/* the export format profile (its id) a file page takes when it has none chosen */
CONFIG_VARIABLE (std::string, default_export_format, "default-export-format", "")
CONFIG_VARIABLE (std::string, sample_lib_path, "sample-lib-path", "")
CONFIG_VARIABLE (bool, allow_special_bus_removal, "allow-special-bus-removal", false)
CONFIG_VARIABLE (bool, use_monitor_bus, "use-monitor-bus", false)
CONFIG_VARIABLE (bool, enable_translation, "enable-translation", true)

/* Transport */
CONFIG_VARIABLE (bool, stop_at_session_end, "stop-at-session-end", false)
CONFIG_VARIABLE (bool, auto_return_after_rewind_ffwd, "auto-return-after-rewind-ffwd", false)
CONFIG_VARIABLE (bool, rewind_ffwd_like_tape_decks, "rewind-ffwd-like-tape-decks", true)
CONFIG_VARIABLE (bool, disable_disarm_during_roll, "disable-disarm-during-roll", false)
CONFIG_VARIABLE (bool, latched_record_enable, "latched-record-enable", false)
CONFIG_VARIABLE (bool, reset_default_speed_on_stop, "reset-default-speed-on-stop", false)
CONFIG_VARIABLE (bool, quieten_at_speed, "quieten-at-speed", true)
CONFIG_VARIABLE (bool, loop_is_mode, "loop-is-mode", false)
CONFIG_VARIABLE (LoopFadeChoice, loop_fade_choice, "loop-fade-choice", XFadeLoop)
CONFIG_VARIABLE (bool, stop_on_grid, "stop-on-grid", false)
CONFIG_VARIABLE (float, preroll_seconds, "preroll-seconds", -1.5f)
CONFIG_VARIABLE (bool, skip_playback, "skip-playback", false)
CONFIG_VARIABLE (bool, plugins_stop_with_transport, "plugins-stop-with-transport", false)
CONFIG_VARIABLE (MarkerLocatePriority, marker_locate_priority, "marker-locate-priority", MarkerLocateFirst)
CONFIG_VARIABLE (float, shuttle_max_speed, "shuttle-max-speed", 8.0f)
CONFIG_VARIABLE (ShuttleUnits, shuttle_units, "shuttle-units", Percentage)
CONFIG_VARIABLE (SyncSource, sync_source, "sync-source", Engine)
CONFIG_VARIABLE (bool, timecode_sync_frame_rate, "timecode-sync-frame-rate", true)
CONFIG_VARIABLE (bool, transport_masters_just_roll_when_sync_lost, "transport-masters-just-roll-when-sync-lost", false)
CONFIG_VARIABLE (int, mtc_qf_speed_tolerance, "mtc-qf-speed-tolerance", 5)
CONFIG_VARIABLE (bool, send_ltc, "send-ltc", false)
CONFIG_VARIABLE (bool, ltc_send_continuously, "ltc-send-continuously", true)
CONFIG_VARIABLE (float, ltc_output_volume, "ltc-output-volume", 0.125893f)
CONFIG_VARIABLE (bool, send_mtc, "send-mtc", false)
CONFIG_VARIABLE (bool, send_mmc, "send-mmc", false)
CONFIG_VARIABLE (bool, mmc_control, "mmc-control", true)
CONFIG_VARIABLE (FastWindOp, mmc_fast_wind_op, "mmc-fast-wind-op", FastWindLocate)
CONFIG_VARIABLE (uint8_t, mmc_receive_device_id, "mmc-receive-device-id", 0x7f)
CONFIG_VARIABLE (uint8_t, mmc_send_device_id, "mmc-send-device-id", 0x7f)
CONFIG_VARIABLE (bool, send_midi_clock, "send-midi-clock", false)
CONFIG_VARIABLE (double, midi_clock_resolution, "midi-clock-resolution", 1.0)

/* Click */
CONFIG_VARIABLE (bool, clicking, "clicking", false)
CONFIG_VARIABLE (bool, click_record_only, "click-record-only", false)
CONFIG_VARIABLE (std::string, click_sound, "click-sound", "")
CONFIG_VARIABLE (std::string, click_emphasis_sound, "click-emphasis-sound", "")
CONFIG_VARIABLE (bool, use_click_emphasis, "use-click-emphasis", true)
CONFIG_VARIABLE (gain_t, click_gain, "click-gain", 1.0f)

/* Mixing, solo and mute */
/* the top of the faders as a gain factor (2: +6 dB) */
CONFIG_VARIABLE (gain_t, max_gain, "max-gain", 2.0f)
CONFIG_VARIABLE (bool, exclusive_solo, "exclusive-solo", false)
CONFIG_VARIABLE (bool, solo_control_is_listen_control, "solo-control-is-listen-control", false)
/* a route's own solo wins over its mute */
CONFIG_VARIABLE (bool, solo_mute_override, "solo-mute-override", false)
/* the gain left to routes that others' solo silences (a factor; 0: silent) */
CONFIG_VARIABLE (gain_t, solo_mute_gain, "solo-mute-gain", 0.0f)
CONFIG_VARIABLE (bool, show_solo_mutes, "show-solo-mutes", true)
CONFIG_VARIABLE (ListenPosition, listen_position, "listen-position", AfterFaderListen)
CONFIG_VARIABLE (AFLPosition, afl_position, "afl-position", AFLFromAfterProcessors)
CONFIG_VARIABLE (PFLPosition, pfl_position, "pfl-position", PFLFromAfterProcessors)
CONFIG_VARIABLE (bool, exclusive_solo_selects_route, "exclusive-solo-selects-route", false)
CONFIG_VARIABLE (bool, mute_affects_pre_fader, "mute-affects-pre-fader", true)
CONFIG_VARIABLE (bool, mute_affects_post_fader, "mute-affects-post-fader", true)
CONFIG_VARIABLE (bool, mute_affects_control_outs, "mute-affects-control-outs", true)
CONFIG_VARIABLE (bool, mute_affects_main_outs, "mute-affects-main-outs", true)
CONFIG_VARIABLE (bool, mute_affects_surround_sends, "mute-affects-surround-sends", true)
CONFIG_VARIABLE (bool, use_master_volume, "use-master-volume", false)
CONFIG_VARIABLE (bool, link_send_and_route_panner, "link-send-and-route-panner", true)
CONFIG_VARIABLE (bool, group_override_inverts, "group-override-inverts", true)
CONFIG_VARIABLE (bool, use_surround_master, "use-surround-master", false)

/* Metering */
/* how fast meters fall back, in dB per second */
CONFIG_VARIABLE (float, meter_falloff, "meter-falloff", 13.3f)
CONFIG_VARIABLE (MeterType, meter_type_master, "meter-type-master", MeterK20)
CONFIG_VARIABLE (MeterType, meter_type_bus, "meter-type-bus", MeterPeak)
CONFIG_VARIABLE (MeterType, meter_type_track, "meter-type-track", MeterPeak)
CONFIG_VARIABLE (bool, auto_analyse_audio, "auto-analyse-audio", false)
/* how readily the analysis of audio hears an onset, in percent (higher finds quieter ones) */
CONFIG_VARIABLE (float, transient_sensitivity, "transient-sensitivity", 40.0f)

/* Automation */
/* how much a write pass's points are thinned when it ends */
CONFIG_VARIABLE (double, automation_thinning_factor, "automation-thinning-factor", 20.0)
CONFIG_VARIABLE (float, automation_interval_msecs, "automation-interval-msecs", 30.0f)
CONFIG_VARIABLE (bool, automation_follows_regions, "automation-follows-regions", true)
CONFIG_VARIABLE (uint32_t, limit_n_automatables, "limit-n-automatables", 512)

/* Editing */
CONFIG_VARIABLE (EditMode, edit_mode, "edit-mode", Slide)
CONFIG_VARIABLE (RippleMode, ripple_mode, "ripple-mode", RippleSelected)
CONFIG_VARIABLE (FadeShape, default_fade_shape, "default-fade-shape", FadeConstantPower)
CONFIG_VARIABLE (RegionEquivalence, region_equivalence, "region-equivalency", Enclosed)
CONFIG_VARIABLE (LayerModel, layer_model, "layer-model", LaterHigher)
CONFIG_VARIABLE (RangeSelectionAfterSplit, range_selection_after_split, "range-selection-after-split", PreserveSel)
CONFIG_VARIABLE (RegionSelectionAfterSplit, region_selection_after_split, "region-selection-after-split", NoSelectionAfterSplit)
CONFIG_VARIABLE (bool, replicate_missing_region_channels, "replicate-missing-region-channels", false)

/* MIDI */
CONFIG_VARIABLE (bool, first_midi_bank_is_zero, "display-first-midi-bank-as-zero", false)
CONFIG_VARIABLE (int, initial_program_change, "initial-program-change", -1)
CONFIG_VARIABLE (bool, midi_chase, "midi-chase", true)
CONFIG_VARIABLE (bool, midi_input_follows_selection, "midi-input-follows-selection", false)
CONFIG_VARIABLE (bool, midi_panic_when_looping, "midi-panic-when-looping", false)
CONFIG_VARIABLE (bool, locate_to_pgm_change, "locate-to-pgm-change", false)
CONFIG_VARIABLE (bool, mark_at_pgm_change, "mark-at-pgm-change", false)

/* Plug-ins */
CONFIG_VARIABLE (bool, new_plugins_active, "new-plugins-active", true)
CONFIG_VARIABLE (bool, ask_replace_instrument, "ask-replace-instrument", true)
CONFIG_VARIABLE (bool, ask_setup_instrument, "ask-setup-instrument", true)
CONFIG_VARIABLE (bool, setup_sidechain, "setup-sidechain", false)
CONFIG_VARIABLE (bool, discover_plugins_on_start, "discover-plugins-on-start", false)
CONFIG_VARIABLE (bool, verbose_plugin_scan, "verbose-plugin-scan", false)
CONFIG_VARIABLE (uint32_t, plugin_scan_timeout, "plugin-scan-timeout", 150)
/* the longest tail a processor is taken to have (samples): what tail-time editors show at most */
CONFIG_VARIABLE (uint32_t, max_tail_samples, "max-tail-samples", 960000)
CONFIG_VARIABLE (std::string, plugin_path_vst3, "plugin-path-vst3", "")
CONFIG_VARIABLE (bool, conceal_lv1_if_lv2_exists, "conceal-lv1-if-lv2-exists", true)
CONFIG_VARIABLE (bool, conceal_vst2_if_vst3_exists, "conceal-vst2-if-vst3-exists", true)
CONFIG_VARIABLE (bool, show_vst3_micro_edit_inline, "show-vst3-micro-edit-inline", true)
CONFIG_VARIABLE (VST3KnobMode, vst3_knob_mode, "vst3-knob-mode", VST3KnobLinearMode)
CONFIG_VARIABLE (bool, use_audio_units, "use-audio-units", false)
CONFIG_VARIABLE (bool, use_macvst, "use-macvst", false)
CONFIG_VARIABLE (float, max_transport_speed, "max-transport-speed", 8.0f)
CONFIG_VARIABLE (bool, roll_will_loop, "roll-will-loop", false)
CONFIG_VARIABLE (AnyTime, default_quantization, "default-quantization", AnyTime (Temporal::BBT_Offset (1, 0, 0)))
CONFIG_VARIABLE (bool, region_boundaries_from_selected_tracks, "region-boundaries-from-selected-tracks", true)
CONFIG_VARIABLE (bool, region_boundaries_from_onscreen_tracks, "region-boundaries-from-onscreen_tracks", true)
/* Video */
CONFIG_VARIABLE (bool, show_video_server_dialog, "show-video-server-dialog", false)
CONFIG_VARIABLE (std::string, video_server_url, "video-server-url", "http://127.0.0.1:1554")
CONFIG_VARIABLE (std::string, video_server_docroot, "video-server-docroot", "")
CONFIG_VARIABLE (bool, video_advanced_setup, "video-advanced-setup", false)
CONFIG_VARIABLE (std::string, quivara_binary, "quivara-binary", "")

/* Monitoring, added later (kept last) */
CONFIG_VARIABLE (bool, auto_input_does_talkback, "auto-input-does-talkback", false)
