import Backdrop from '@mui/material/Backdrop';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import { observer } from 'mobx-react-lite';
import { useCallback, useEffect, useRef, useState } from 'react';
import type { FileRejection } from 'react-dropzone';
import { useForm } from 'react-hook-form';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';
import { dropReasons } from '../../components/dropReason';
import { useAddinLink } from '../../addin/useAddinLink';
import { parseAddinMessage } from '../../addin/wire';
import { fieldProps } from '../../components/form';
import { zodResolver } from '@hookform/resolvers/zod';
import { currentWindow, hostLog, logError } from '../../host';
import { useMessage } from '../../hooks/useMessage';
import { useSingleRun } from '../../hooks/useSingleRun';
import { currentLanguage } from '../../i18n';
import { useProfileStore } from '../../stores';
import { AttachmentSlot } from './AttachmentSlot';
import { FeedbackNotices, type PageNotice } from './FeedbackNotice';
import { readFileContent, sendFeedback } from './feedbackApi';
import {
  CATEGORIES,
  emptySlots,
  feedbackBody,
  MAX_ATTACHMENT_BYTES,
  feedbackSchema,
  placeAttachment,
  subjectOf,
  type CategoryId,
  type FeedbackInput,
  type FeedbackValues,
  type Slots,
} from './feedbackRules';
import { loadPushedImage } from './pushedImage';

const SCOPE = 'Feedback';
const WINDOW_WIDTH = 453;
const SLOT_SIZE = 0.161 * WINDOW_WIDTH;
const SUCCESS_MS = 3000;

function CategoryChip({ label, selected, onClick }: { label: string; selected: boolean; onClick: () => void }) {
  const { t } = useTranslation();
  return (
    <Button
      aria-pressed={selected}
      onClick={onClick}
      disableElevation
      sx={{
        width: 115.56,
        height: 37.25,
        minWidth: 0,
        p: 0,
        borderRadius: '5px',
        fontSize: 13,
        textTransform: 'none',
        bgcolor: selected ? '#0052D9' : '#E7E7E7',
        color: selected ? '#FFFFFF' : '#000000',
        '&:hover': { bgcolor: selected ? '#0046BA' : '#DCDCDC' },
      }}
    >
      {t(label)}
    </Button>
  );
}

/**
 * The feedback page. Every visit starts empty: each route switch to the page
 * (one per add-in route message, even to the page already shown) brings a
 * new location key, and the form is mounted anew under it, so its fields,
 * chip, attachments, notices, timers and add-in link are those of a first
 * open. What a visit left running (a send, a pushed picture being read)
 * settles into the form it was started from, which is gone.
 */
export function Feedback() {
  const { key } = useLocation();
  // A visit to the page already shown keeps the page's frame, which centres
  // the window only when it mounts: centre it here, as a first open does.
  const firstKey = useRef(key);
  useEffect(() => {
    if (key === firstKey.current) return;
    currentWindow()
      .center()
      .catch((err: unknown) => logError(SCOPE, 'centring the window failed', err));
  }, [key]);
  return <FeedbackForm key={key} />;
}

/**
 * The form: a category, the text, up to four screenshots and a contact
 * address, sent to the support service.
 */
const FeedbackForm = observer(function FeedbackForm() {
  const { t } = useTranslation();
  const store = useProfileStore();
  const message = useMessage();
  const [category, setCategory] = useState<CategoryId | null>(null);
  const [slots, setSlots] = useState<Slots>(emptySlots);
  const [rejection, setRejection] = useState<PageNotice | null>(null);
  const [success, setSuccess] = useState<PageNotice | null>(null);
  const [busy, run] = useSingleRun();
  const profileEmail = store.profile.email ?? '';
  const { register, handleSubmit, formState, getValues, setValue } = useForm<FeedbackInput, unknown, FeedbackValues>({
    resolver: zodResolver(feedbackSchema),
    defaultValues: { feedback: '', email: profileEmail },
  });

  useEffect(() => {
    hostLog(SCOPE, currentLanguage());
    if (store.token !== '' && !store.profile.email) {
      // The store logs a failed fetch itself; the field then simply stays empty.
      store.FetchUserProfile().catch(() => undefined);
    }
  }, [store]);

  // The profile may arrive after the page: fill the field unless the user has typed.
  useEffect(() => {
    if (profileEmail !== '' && getValues('email') === '') setValue('email', profileEmail);
  }, [profileEmail, getValues, setValue]);

  useEffect(() => {
    if (!success) return;
    const timer = setTimeout(() => setSuccess(null), SUCCESS_MS);
    return () => clearTimeout(timer);
  }, [success]);

  const onAddinMessage = useCallback((text: string) => {
    const parsed = parseAddinMessage(text);
    if (parsed.kind !== 'picture') return;
    loadPushedImage(parsed.path)
      .then((image) => setSlots((current) => placeAttachment(current, image)))
      .catch((err: unknown) => logError(SCOPE, `taking the image ${parsed.path} failed`, err));
  }, []);
  useAddinLink({ onMessage: onAddinMessage });

  const accept = (slot: number) => (file: File) => {
    readFileContent(file)
      .then((Content) => {
        setSlots((current) => placeAttachment(current, { FileName: file.name, Content, mime: file.type }, slot));
        setRejection(null);
      })
      .catch((err: unknown) => logError(SCOPE, `reading ${file.name} failed`, err));
  };

  const reject = (rejection: FileRejection) => {
    const reason = dropReasons(rejection.errors, MAX_ATTACHMENT_BYTES);
    setRejection({
      kind: 'error',
      lines: [`${t('File')} ${rejection.file.name} ${t('was rejected.')}`, `${t('Reason:')} ${reason}`],
    });
  };

  const remove = (slot: number) => () => setSlots((current) => current.map((image, i) => (i === slot ? null : image)));

  const submit = (values: FeedbackValues) =>
    run(async () => {
      setSuccess(null);
      try {
        await sendFeedback(feedbackBody(values, slots, subjectOf(category, t)));
        setSuccess({ kind: 'success', lines: [t('Submit successfully')] });
      } catch (err) {
        logError(SCOPE, 'sending the feedback failed', err);
        message.error(t('Network error occurred. Please try again.'));
      }
    });

  const errors = formState.errors;
  return (
    <Box
      data-page="Feedback"
      component="form"
      id="feedback-form"
      noValidate
      autoComplete="off"
      onSubmit={(event) => void handleSubmit(submit)(event)}
      sx={{ height: '100%', px: 3, pt: 2, pb: 2, display: 'flex', flexDirection: 'column', gap: 1.5, overflow: 'auto' }}
    >
      <Box
        role="group"
        sx={{ display: 'grid', gridTemplateColumns: 'repeat(3, 115.56px)', gap: 1.5, justifyContent: 'space-between' }}
      >
        {CATEGORIES.map((c) => (
          <CategoryChip
            key={c.id}
            label={c.label}
            selected={category === c.id}
            onClick={() => setCategory((current) => (current === c.id ? null : c.id))}
          />
        ))}
      </Box>
      <Box>
        <Typography component="label" htmlFor="feedback-content" sx={{ fontSize: 14, fontWeight: 600 }}>
          {t('Feedback content')}
        </Typography>
        <TextField
          id="feedback-content"
          multiline
          rows={10}
          fullWidth
          placeholder={t(
            'Please describe your problem along with details of operation system, office version and lumora version as precise as possible',
          )}
          error={errors.feedback !== undefined}
          sx={{ mt: 0.5, '& textarea': { fontSize: 13, resize: 'none' } }}
          {...fieldProps(register('feedback'))}
        />
      </Box>
      <Box sx={{ display: 'flex', justifyContent: 'space-between' }}>
        {slots.map((image, slot) => (
          <AttachmentSlot
            key={slot}
            slot={slot}
            size={SLOT_SIZE}
            image={image}
            onAccepted={accept(slot)}
            onRejected={reject}
            onDelete={remove(slot)}
          />
        ))}
      </Box>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1.5 }}>
        <Typography component="label" htmlFor="feedback-email" sx={{ fontSize: 14, fontWeight: 600, flex: 'none' }}>
          {t('Contact Info')}
        </Typography>
        <TextField
          id="feedback-email"
          size="small"
          fullWidth
          placeholder={t('Please input your phone number or email address')}
          error={errors.email !== undefined}
          {...fieldProps(register('email'))}
        />
      </Box>
      <Button
        id="feedback-submit"
        type="submit"
        variant="contained"
        disabled={busy}
        sx={{ width: '86%', alignSelf: 'center', mt: 'auto' }}
      >
        {t('Submit')}
      </Button>
      {busy && (
        <Backdrop open sx={{ zIndex: (theme) => theme.zIndex.modal + 1, color: '#fff' }}>
          <CircularProgress color="inherit" aria-label={t('Loading...')} />
        </Backdrop>
      )}
      <FeedbackNotices notices={[rejection, success]} />
    </Box>
  );
});
